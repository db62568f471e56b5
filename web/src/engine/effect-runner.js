// Runs an effect of the catalogue from a layer's own pixels into a target on
// the GPU, restricted to the selection when there is one. Every pass
// replaces its destination (no GL blending); inside a selection the passes
// cover only the selection's rectangle (and, for the blur's first pass, the
// rows its second pass reads), which gives the same pixels as whole passes.
import { Vector2 } from 'three';
import { passMaterial } from './materials.js';
import { effectShaders } from './effect-shaders.js';
import { selectionMixFragment } from './shaders/selection-mix.frag.js';
import { selectionMaskTexture } from '../core/client.js';
import { effectCatalog } from '../data/effect-catalog.js';

// {x, y, w, h} in target pixels (bottom-left origin) clipped to the target.
function clipRect(x, y, w, h, width, height) {
  const x0 = Math.max(0, x);
  const y0 = Math.max(0, y);
  return { x: x0, y: y0, w: Math.min(width, x + w) - x0, h: Math.min(height, y + h) - y0 };
}

export class EffectRunner {
  #mask = null; // {selection, texture}: the mask of the last selection used

  constructor(compositor) {
    this.compositor = compositor;
    this.materials = new Map();
    this.temp = null;
    this.temp2 = null;
    this.maskMat = passMaterial(selectionMixFragment, {
      uOriginal: { value: null },
      uEffect: { value: null },
      uMask: { value: null },
      uMaskOrigin: { value: new Vector2() },
      uMaskSize: { value: new Vector2(1, 1) },
    });
  }

  /** The catalogue entry of an effect id, or null. */
  effect(id) {
    return effectCatalog.find((entry) => entry.id === id) ?? null;
  }

  /** The effect's material, built on first use and kept. */
  material(effect) {
    let material = this.materials.get(effect.id);
    if (material) return material;
    const shader = effectShaders[effect.id];
    if (!shader) throw new Error(`No shader for the effect "${effect.id}".`);
    const uniforms = {
      uTex: { value: null },
      uTexel: { value: new Vector2(1, 1) },
      uDir: { value: new Vector2(1, 0) },
      ...(shader.uniforms?.() ?? {}),
    };
    for (const param of effect.params) uniforms[param.key] = { value: param.value };
    material = passMaterial(shader.fragment, uniforms);
    this.materials.set(effect.id, material);
    return material;
  }

  /** Renders the effect of the layer's own target into destination. */
  run(layer, effect, values, destination, selection = null) {
    const material = this.material(effect);
    const u = material.uniforms;
    // An input keeps its last value until a caller sets it again.
    for (const param of effect.params) {
      if (values && param.key in values) u[param.key].value = Number(values[param.key]);
    }
    const shader = effectShaders[effect.id];
    shader.prepare?.(u);
    const { width, height } = this.compositor;
    u.uTexel.value.set(1 / width, 1 / height);

    if (!selection) {
      this.#passes(effect, material, layer.target, destination, null, null);
      return;
    }
    // The selection's rectangle in target pixels (row 0 at the bottom).
    const box = clipRect(selection.x, height - selection.y - selection.h, selection.w, selection.h, width, height);
    if (box.w <= 0 || box.h <= 0) {
      this.compositor.blit(layer.target.texture, destination);
      return;
    }
    const reach = shader.reach?.(u) ?? 0;
    const firstBox = clipRect(box.x - 1, box.y - reach, box.w + 2, box.h + 2 * reach, width, height);
    // Outside the rectangle the destination keeps the layer's pixels.
    this.compositor.blit(layer.target.texture, destination);
    if (!selection.mask) {
      this.#passes(effect, material, layer.target, destination, box, firstBox);
      return;
    }
    const mask = this.#maskTexture(selection);
    this.temp2 = this.#fit(this.temp2);
    this.#passes(effect, material, layer.target, this.temp2, box, firstBox);
    const m = this.maskMat.uniforms;
    m.uOriginal.value = layer.target.texture;
    m.uEffect.value = this.temp2.texture;
    m.uMask.value = mask;
    m.uMaskOrigin.value.set(selection.x, height - selection.y - selection.h);
    m.uMaskSize.value.set(selection.w, selection.h);
    this.#pass(this.maskMat, destination, box);
    m.uOriginal.value = null;
    m.uEffect.value = null;
    m.uMask.value = null;
  }

  /** `run` into the layer's preview target, which the layer then shows. */
  preview(layer, effect, values, selection = null) {
    const target = layer.ensurePreviewTarget();
    this.run(layer, effect, values, target, selection);
    layer.previewTexture = target.texture;
  }

  dispose() {
    for (const material of this.materials.values()) material.dispose();
    this.materials.clear();
    this.maskMat.dispose();
    this.temp?.dispose();
    this.temp2?.dispose();
    this.temp = null;
    this.temp2 = null;
    this.#dropMask();
  }

  // One or two passes from source into result; box limits the last pass,
  // firstBox the first pass of a two-pass effect (null: whole targets).
  #passes(effect, material, source, result, box, firstBox) {
    const u = material.uniforms;
    if (effect.twoPass) {
      this.temp = this.#fit(this.temp);
      u.uDir.value.set(1, 0);
      u.uTex.value = source.texture;
      this.#pass(material, this.temp, firstBox);
      u.uDir.value.set(0, 1);
      u.uTex.value = this.temp.texture;
      this.#pass(material, result, box);
    } else {
      u.uTex.value = source.texture;
      this.#pass(material, result, box);
    }
    u.uTex.value = null;
  }

  #pass(material, target, box) {
    if (box) {
      target.scissor.set(box.x, box.y, box.w, box.h);
      target.scissorTest = true;
    }
    try {
      this.compositor.renderQuad(material, target);
    } finally {
      target.scissorTest = false;
    }
  }

  // A document-size scratch target, remade when the document size changed.
  #fit(target) {
    const { width, height } = this.compositor;
    if (target && target.width === width && target.height === height) return target;
    target?.dispose();
    return this.compositor.makeTarget(width, height);
  }

  // The mask over the selection's rectangle from the native core, kept while
  // the same selection is used again (each preview of one dialog).
  #maskTexture(selection) {
    if (this.#mask?.selection === selection) return this.#mask.texture;
    this.#dropMask();
    const texture = selectionMaskTexture(
      { width: selection.w, height: selection.h },
      { x: 0, y: 0, w: selection.w, h: selection.h, mask: selection.mask },
    );
    this.#mask = { selection, texture };
    return texture;
  }

  #dropMask() {
    this.#mask?.texture.dispose();
    this.#mask = null;
  }
}
