// Keeps count of every write into a render target made through the renderer,
// with the rectangle it touched, so that the compositor can tell exactly what
// changed in a texture since it last used it.
import { rectUnion, rectClip, rectCoversTarget } from './pixel-rect.js';

const LOG_LENGTH = 32;

/** damageSince's answer when nothing is known about the changes. */
export const WHOLE = Object.freeze({ whole: true });

export class TargetWrites {
  #info = new WeakMap(); // target -> {generation, log: [{generation, rect}]}
  #targetOfTexture = new WeakMap();
  #guards = new Map(); // target -> Set of functions to run before its next write
  #beforeWrite = new Set(); // listeners told of every write

  /**
   * Calls listener(target) just before each write into a target, while its
   * old pixels can still be read; answers the function that stops it.
   */
  beforeWrite(listener) {
    this.#beforeWrite.add(listener);
    return () => this.#beforeWrite.delete(listener);
  }

  /** Wraps the renderer's drawing calls so that each write is counted. */
  install(renderer) {
    const render = renderer.render.bind(renderer);
    const clear = renderer.clear.bind(renderer);
    renderer.render = (scene, camera) => {
      this.noteBoundWrite(renderer.getRenderTarget());
      render(scene, camera);
    };
    renderer.clear = (...args) => {
      this.noteBoundWrite(renderer.getRenderTarget());
      clear(...args);
    };
    if (typeof renderer.copyTextureToTexture === 'function') {
      const copy = renderer.copyTextureToTexture.bind(renderer);
      renderer.copyTextureToTexture = (src, dst, ...rest) => {
        const target = this.#targetOfTexture.get(dst);
        if (target) {
          this.#announce(target);
          this.noteWrite(target, null);
        }
        return copy(src, dst, ...rest);
      };
    }
  }

  /**
   * Runs fn once, just before the next write into the target is issued (so
   * that fn can still copy what the target holds). Answers a function that
   * takes the guard back if it has not run.
   */
  guardNextWrite(target, fn) {
    let set = this.#guards.get(target);
    if (!set) {
      set = new Set();
      this.#guards.set(target, set);
    }
    const guard = () => fn();
    set.add(guard);
    return () => {
      set.delete(guard);
      if (set.size === 0 && this.#guards.get(target) === set) this.#guards.delete(target);
    };
  }

  // Tells the listeners, then runs the target's one-time guards: a guard
  // that a listener sets up (a read it starts) still runs for this write.
  #announce(target) {
    for (const listener of [...this.#beforeWrite]) listener(target);
    const set = target && this.#guards.get(target);
    if (set) {
      this.#guards.delete(target);
      for (const guard of set) guard();
    }
  }

  /**
   * Tells the listeners and guards that the target's pixels are about to
   * go (it is about to be disposed), as before a write, without counting
   * a write.
   */
  aboutToChange(target) {
    this.#announce(target);
  }

  /** A write into the bound target, limited by its viewport and scissor. */
  noteBoundWrite(target) {
    if (!target) return;
    this.#announce(target);
    let rect = target.viewport
      ? { x: target.viewport.x, y: target.viewport.y, w: target.viewport.z, h: target.viewport.w }
      : { x: 0, y: 0, w: target.width, h: target.height };
    if (target.scissorTest && target.scissor) {
      const s = target.scissor;
      const x0 = Math.max(rect.x, s.x);
      const y0 = Math.max(rect.y, s.y);
      rect = {
        x: x0,
        y: y0,
        w: Math.min(rect.x + rect.w, s.x + s.z) - x0,
        h: Math.min(rect.y + rect.h, s.y + s.w) - y0,
      };
    }
    rect = rectClip(rect, target.width, target.height);
    this.noteWrite(target, rectCoversTarget(rect, target.width, target.height) ? null : rect);
  }

  /** Records a write of the rectangle (null: the whole target). */
  noteWrite(target, rect) {
    let info = this.#info.get(target);
    if (!info) {
      info = { generation: 0, log: [] };
      this.#info.set(target, info);
      this.#targetOfTexture.set(target.texture, target);
    }
    info.generation++;
    info.log.push({ generation: info.generation, rect });
    if (info.log.length > LOG_LENGTH) info.log.shift();
  }

  /** The write count of the target that owns the texture, or null when untracked. */
  generation(texture) {
    const target = texture && this.#targetOfTexture.get(texture);
    return target ? this.#info.get(target).generation : null;
  }

  targetOf(texture) {
    return (texture && this.#targetOfTexture.get(texture)) ?? null;
  }

  /**
   * The rectangle written in the texture's target since the given count:
   * null when nothing was written, WHOLE when the whole target may have
   * changed or the changes are not known.
   */
  damageSince(texture, generation) {
    const target = texture && this.#targetOfTexture.get(texture);
    if (!target || generation === null || generation === undefined) return WHOLE;
    const info = this.#info.get(target);
    if (generation === info.generation) return null;
    if (generation > info.generation) return WHOLE;
    const first = info.log.findIndex((entry) => entry.generation === generation + 1);
    if (first < 0) return WHOLE;
    let rect = null;
    for (let i = first; i < info.log.length; i++) {
      if (!info.log[i].rect) return WHOLE;
      rect = rectUnion(rect, info.log[i].rect);
    }
    return rect;
  }
}
