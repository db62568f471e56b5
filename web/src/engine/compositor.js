// The page's WebGL renderer and every rule about how pixels live on the GPU:
// document-size render targets of premultiplied RGBA8 (row 0 = the document's
// bottom row), the full-screen quad, the copy, transform, checker and blend
// passes, the layer composite and raw pixel read-back and upload.
import {
  WebGLRenderer,
  Scene,
  OrthographicCamera,
  Mesh,
  PlaneGeometry,
  Color,
  Matrix3,
  Vector2,
  NearestFilter,
  LinearSRGBColorSpace,
} from 'three';
import { createRenderTarget } from './render-target.js';
import { byteTexture } from './byte-texture.js';
import { passMaterial } from './materials.js';
import { TargetWrites } from './target-writes.js';
import { stackItems, planComposite, rememberComposite } from './composite-plan.js';
import { rectIsEmpty } from './pixel-rect.js';
import { copyFragment } from './shaders/copy.frag.js';
import { transformFragment } from './shaders/transform.frag.js';
import { checkerFragment } from './shaders/checker.frag.js';
import { blendFragment } from './shaders/blend.frag.js';
import { regionBlendFragment } from './shaders/region-blend.frag.js';
import { regionCheckerFragment } from './shaders/region-checker.frag.js';
import { straightTopDown } from './straight-pixels.js';
import { readTargetAsync } from './async-read-back.js';
import { texelCopyFragment } from './shaders/texel-copy.frag.js';
import { prepareJpegPlanes, renderJpegPlanes } from './jpeg-planes.js';
import { readAsyncInTurns } from './reads-in-turns.js';
import { blankKindOf } from './blank-test.js';

const clearColour = new Color();

/** A uvMatrix given as a Matrix3, nine numbers row by row, or three rows. */
function toMatrix3(uvMatrix, out) {
  if (uvMatrix && uvMatrix.isMatrix3) return out.copy(uvMatrix);
  const flat = Array.isArray(uvMatrix?.[0]) ? uvMatrix.flat() : Array.from(uvMatrix ?? []);
  if (flat.length !== 9 || !flat.every(Number.isFinite)) {
    throw new TypeError('blitTransform needs a 3 × 3 matrix');
  }
  return out.set(...flat);
}

export class Compositor {
  constructor(canvas, width, height) {
    this.renderer = new WebGLRenderer({
      canvas,
      alpha: false,
      antialias: false,
      preserveDrawingBuffer: false,
      depth: false,
      stencil: false,
      premultipliedAlpha: false,
    });
    this.renderer.setPixelRatio(1);
    this.renderer.autoClear = false;
    this.renderer.outputColorSpace = LinearSRGBColorSpace;
    this.renderer.setClearColor(0x000000, 0);
    this.writes = new TargetWrites();
    this.writes.install(this.renderer);

    this.scene = new Scene();
    this.camera = new OrthographicCamera(-1, 1, 1, -1, 0, 1);
    this.camera.position.z = 0.5;
    this.quad = new Mesh(new PlaneGeometry(2, 2), null);
    this.quad.frustumCulled = false;
    this.scene.add(this.quad);

    this.copyMat = passMaterial(copyFragment, { uTex: { value: null } });
    this.xformMat = passMaterial(transformFragment, {
      uTex: { value: null },
      uUvMatrix: { value: new Matrix3() },
      uMask: { value: null },
      uUseMask: { value: false },
    });
    this.checkerMat = passMaterial(checkerFragment, { uSize: { value: new Vector2(1, 1) } });
    this.blendMat = passMaterial(blendFragment, {
      uDst: { value: null },
      uSrc: { value: null },
      uOpacity: { value: 1 },
      uMode: { value: 0 },
      uOffsetUv: { value: new Vector2(0, 0) },
    });

    // Passes that redraw a small rectangle of the composite run through
    // scratch targets of about that size, addressed by integer pixels.
    this.regionBlendMat = passMaterial(regionBlendFragment, {
      uDst: { value: null },
      uSrc: { value: null },
      uOpacity: { value: 1 },
      uMode: { value: 0 },
      uDstShift: { value: new Vector2(0, 0) },
      uDocShift: { value: new Vector2(0, 0) },
      uDocSize: { value: new Vector2(1, 1) },
      uOffsetUv: { value: new Vector2(0, 0) },
      uWholeOffset: { value: true },
      uOffsetPx: { value: new Vector2(0, 0) },
    });
    this.regionCheckerMat = passMaterial(regionCheckerFragment, { uDocShift: { value: new Vector2(0, 0) } });
    this.texelCopyMat = passMaterial(texelCopyFragment, { uTex: { value: null }, uOffset: { value: new Vector2(0, 0) } });
    this.regionScratch = [];

    this.ping = [];
    // Composite targets made ahead for a size the document is about to take.
    this.prepared = null;
    this.width = 0;
    this.height = 0;
    // The composite of the layers below a live preview, kept between frames.
    this.belowTarget = null;
    this.memory = { screen: null, below: null };
    // Layers made on this compositor and not yet disposed.
    this.registeredLayers = new Set();
    this.resize(width, height);
  }

  resize(width, height) {
    // The same size keeps the drawing buffer and the scratch targets: every
    // composite writes them whole before reading them, and at 4096² each
    // one costs tens of milliseconds to allocate and clear.
    const sameSize = this.ping.length === 2 && width === this.width && height === this.height;
    this.width = width;
    this.height = height;
    this.memory = { screen: null, below: null };
    if (sameSize) return;
    this.renderer.setSize(width, height, false);
    for (const target of this.ping) target.dispose();
    const ready = this.prepared?.width === width && this.prepared?.height === height ? this.prepared.targets : [];
    if (ready.length > 0) this.prepared = null;
    else this.releasePrepared();
    while (ready.length < 2) ready.push(this.makeTarget(width, height));
    this.ping = ready;
    this.belowTarget?.dispose();
    this.belowTarget = null;
    this.#disposeScratch();
  }

  /**
   * Makes one of the composite targets for a size that the document is
   * about to take (an image being opened), so that the resize to it takes
   * less at once; true while more remain to be made. Nothing shows or
   * changes until that resize.
   */
  prepareSize(width, height) {
    if (width === this.width && height === this.height) return false;
    if (this.prepared?.width !== width || this.prepared?.height !== height) {
      this.releasePrepared();
      this.prepared = { width, height, targets: [] };
    }
    if (this.prepared.targets.length < 2) this.prepared.targets.push(this.makeTarget(width, height));
    return this.prepared.targets.length < 2;
  }

  /** Frees what prepareSize made, when the document will not take that size after all. */
  releasePrepared() {
    this.prepared?.targets.forEach((target) => target.dispose());
    this.prepared = null;
  }

  makeTarget(width, height) {
    const target = createRenderTarget(width, height);
    this.clearTarget(target);
    return target;
  }

  clearTarget(target, r = 0, g = 0, b = 0, a = 0) {
    this.renderer.setRenderTarget(target);
    this.renderer.setClearColor(clearColour.setRGB(r * a, g * a, b * a, LinearSRGBColorSpace), a);
    this.renderer.clear(true, false, false);
    this.renderer.setClearColor(0x000000, 0);
  }

  renderQuad(material, target = null) {
    this.quad.material = material;
    this.renderer.setRenderTarget(target);
    this.renderer.render(this.scene, this.camera);
  }

  blit(texture, target = null) {
    this.copyMat.uniforms.uTex.value = texture;
    this.renderQuad(this.copyMat, target);
  }

  blitTransform(texture, target, uvMatrix, mask = null) {
    const u = this.xformMat.uniforms;
    u.uTex.value = texture;
    toMatrix3(uvMatrix, u.uUvMatrix.value);
    u.uMask.value = mask;
    u.uUseMask.value = Boolean(mask);
    this.renderQuad(this.xformMat, target);
    u.uMask.value = null;
  }

  /**
   * A new target of the given size holding the target's pixels anchored at
   * the top-left corner: what falls outside is cut, new area is transparent.
   */
  copyTargetTopLeft(target, width, height) {
    const fresh = this.makeTarget(width, height);
    const sx = width / target.width;
    const sy = height / target.height;
    const m = new Matrix3().set(sx, 0, 0, 0, sy, (target.height - height) / target.height, 0, 0, 1);
    this.blitTransform(target.texture, fresh, m);
    return fresh;
  }

  // Runs one full-screen pass limited to region (null: the whole target).
  #pass(material, target, region) {
    if (region) {
      target.scissor.set(region.x, region.y, region.w, region.h);
      target.scissorTest = true;
    }
    try {
      this.renderQuad(material, target);
    } finally {
      target.scissorTest = false;
    }
  }

  #background(kind, target, region) {
    if (kind === 'checker') {
      this.checkerMat.uniforms.uSize.value.set(this.width, this.height);
      this.#pass(this.checkerMat, target, region);
      return;
    }
    if (region) {
      target.scissor.set(region.x, region.y, region.w, region.h);
      target.scissorTest = true;
    }
    try {
      if (kind === 'white') this.clearTarget(target, 1, 1, 1, 1);
      else this.clearTarget(target);
    } finally {
      target.scissorTest = false;
    }
  }

  #blendPass(item, backdrop, target, region) {
    const u = this.blendMat.uniforms;
    u.uDst.value = backdrop.texture;
    u.uSrc.value = item.texture;
    u.uOpacity.value = item.opacity;
    u.uMode.value = Number.isInteger(item.mode) ? item.mode : 0;
    u.uOffsetUv.value.set(item.ox / this.width, -item.oy / this.height);
    this.#pass(this.blendMat, target, region);
  }

  // Blends items over the base (a target, or null for the background pass)
  // so that the last pass writes into last; earlier passes alternate between
  // the two ping targets, never writing the target they read.
  #blendChain(items, base, background, last, region) {
    const passes = items.length + (base ? 0 : 1);
    let previous = base;
    let step = 0;
    const odd = last === this.ping[0] ? this.ping[1] : this.ping[0];
    const even = last === this.ping[0] ? this.ping[0] : this.ping[1];
    const targetFor = (n) => (n === passes ? last : (passes - n) % 2 === 1 ? odd : even);
    if (!base) {
      previous = targetFor(++step);
      this.#background(background, previous, region);
    }
    for (const item of items) {
      const target = targetFor(++step);
      this.#blendPass(item, previous, target, region);
      previous = target;
    }
  }

  #disposeScratch() {
    for (const target of this.regionScratch) target.dispose();
    this.regionScratch = [];
  }

  // Two scratch targets of at least w × h whose viewport is w × h.
  #scratchFor(w, h) {
    const [first] = this.regionScratch;
    if (!first || first.width < w || first.height < h) {
      const round = (v) => Math.ceil(v / 256) * 256;
      const sw = Math.min(this.width, round(Math.max(w, first?.width ?? 0)));
      const sh = Math.min(this.height, round(Math.max(h, first?.height ?? 0)));
      this.#disposeScratch();
      this.regionScratch = [this.makeTarget(sw, sh), this.makeTarget(sw, sh)];
    }
    for (const target of this.regionScratch) target.viewport.set(0, 0, w, h);
    return this.regionScratch;
  }

  // Whether a rectangle is small enough, and every source pixel-aligned with
  // the document, to redraw it through the scratch targets.
  #regionFits(items, region) {
    if (region.w * region.h * 4 > this.width * this.height) return false;
    return items.every((item) => {
      const image = item.texture?.image;
      return image && image.width === this.width && image.height === this.height;
    });
  }

  // Blends items over the base (or the background) inside region: every
  // pass but the last writes a scratch target in its own pixels, the last
  // writes the region of last.
  #regionChain(items, base, background, last, region) {
    const passes = items.length + (base ? 0 : 1);
    const scratch = passes > 1 ? this.#scratchFor(region.w, region.h) : null;
    const u = this.regionBlendMat.uniforms;
    let previous = base;
    let previousLocal = false;
    for (let n = 1; n <= passes; n++) {
      const isLast = n === passes;
      const target = isLast ? last : scratch[n % 2];
      if (n === 1 && !base) {
        if (isLast) this.#background(background, last, region);
        else if (background === 'checker') {
          this.regionCheckerMat.uniforms.uDocShift.value.set(region.x, region.y);
          this.renderQuad(this.regionCheckerMat, target);
        } else if (background === 'white') this.clearTarget(target, 1, 1, 1, 1);
        else this.clearTarget(target);
        previous = target;
        previousLocal = true;
        continue;
      }
      const item = items[n - 1 - (base ? 0 : 1)];
      u.uDst.value = previous.texture;
      const shift = isLast ? (previousLocal ? -1 : 0) : previousLocal ? 0 : 1;
      u.uDstShift.value.set(shift * region.x, shift * region.y);
      u.uDocShift.value.set(isLast ? 0 : region.x, isLast ? 0 : region.y);
      u.uSrc.value = item.texture;
      u.uOpacity.value = item.opacity;
      u.uMode.value = Number.isInteger(item.mode) ? item.mode : 0;
      u.uDocSize.value.set(this.width, this.height);
      u.uWholeOffset.value = Number.isInteger(item.ox) && Number.isInteger(item.oy);
      u.uOffsetPx.value.set(Math.round(item.ox), -Math.round(item.oy));
      u.uOffsetUv.value.set(item.ox / this.width, -item.oy / this.height);
      this.#pass(this.regionBlendMat, target, isLast ? region : null);
      previous = target;
      previousLocal = !isLast;
    }
    u.uDst.value = null;
    u.uSrc.value = null;
  }

  composite(layers, options = {}) {
    const background = options.background ?? 'checker';
    const frame = { background, width: this.width, height: this.height, items: stackItems(layers) };
    const result = this.ping[0];
    const plan = planComposite(frame, this.memory, this.writes, {
      result: result.texture,
      below: this.belowTarget?.texture,
    });
    const below = frame.items.slice(0, plan.split);
    const above = frame.items.slice(plan.split);

    if (plan.buildBelow) {
      this.belowTarget ??= this.makeTarget(this.width, this.height);
      this.#blendChain(below, null, background, this.belowTarget, null);
      this.memory.below = rememberComposite(frame, this.writes, this.belowTarget.texture, below);
    }
    const region = plan.region;
    const base = plan.useBelow ? this.belowTarget : null;
    if (region && !rectIsEmpty(region) && this.#regionFits(above, region)) {
      this.#regionChain(above, base, background, result, region);
    } else if (!region || !rectIsEmpty(region)) {
      this.#blendChain(above, base, background, result, region);
    }
    this.memory.screen = rememberComposite(frame, this.writes, result.texture);
    return result;
  }

  // The two composite targets for a document of width × height: the
  // current ones, or those prepareSize made for the size the document is
  // about to take; null when neither.
  #pingFor(width, height) {
    if (width === this.width && height === this.height) return this.ping;
    const ready = this.prepared;
    return ready?.width === width && ready?.height === height && ready.targets.length === 2 ? ready.targets : null;
  }

  /** Whether compositeInBands can draw a document of width × height now. */
  canCompositeInBands(width, height) {
    return this.#pingFor(width, height) !== null;
  }

  // Runs draw with the passes aimed at the given targets and size (the
  // size a prepared document will take), then puts the current ones back.
  #drawingAs(ping, width, height, draw) {
    const current = { ping: this.ping, width: this.width, height: this.height };
    Object.assign(this, { ping, width, height });
    try {
      draw();
    } finally {
      Object.assign(this, current);
    }
  }

  /**
   * The whole composite of layers (a document about to be shown, of the
   * compositor's size or of the size prepareSize readied for it) drawn
   * into the composite's output a band of rows at a time, so that the
   * passes of a large document spread over several frames: step() draws
   * the next band and answers true once every band is drawn; adopt(),
   * after the document is installed, lets the next compositeToScreen take
   * that output as drawn. A write to the output or to a layer in between
   * makes the bands start over, and adopt() after one does nothing: the
   * plan then redraws as usual.
   */
  compositeInBands(layers, bands = 4, { width = this.width, height = this.height } = {}) {
    const ping = this.#pingFor(width, height);
    if (!ping) return { step: () => true, adopt: () => {} };
    const result = ping[0];
    const frame = { background: 'checker', width, height, items: stackItems(layers) };
    const rows = Math.ceil(height / bands);
    let next = 0;
    let left = null;
    const generations = () => frame.items.map((item) => this.writes.generation(item.texture));
    let sources = generations();
    const untouched = () => left !== null && this.writes.generation(result.texture) === left
      && frame.items.every((item, i) => this.writes.generation(item.texture) === sources[i]);
    return {
      step: () => {
        if (next > 0 && !untouched()) {
          next = 0;
          sources = generations();
        }
        if (next >= bands || this.#pingFor(width, height) !== ping) return true;
        const y = next * rows;
        const region = { x: 0, y, w: width, h: Math.min(rows, height - y) };
        if (region.h > 0) {
          this.#drawingAs(ping, width, height, () => this.#blendChain(frame.items, null, frame.background, result, region));
        }
        next += 1;
        left = this.writes.generation(result.texture);
        return next >= bands;
      },
      adopt: () => {
        if (next < bands || !untouched() || this.ping !== ping) return;
        this.memory = { screen: rememberComposite(frame, this.writes, result.texture), below: null };
      },
    };
  }

  compositeToScreen(layers) {
    const result = this.composite(layers, { background: 'checker' });
    this.blit(result.texture, null);
  }

  readPixels(target) {
    const pixels = new Uint8Array(target.width * target.height * 4);
    this.renderer.readRenderTargetPixels(target, 0, 0, target.width, target.height, pixels);
    return pixels;
  }

  /**
   * readPixels of every target as they are now, read back asynchronously
   * one after another, so that the page draws meanwhile: resolves with the
   * read-backs in order; onRead(index, pixels) gets each as it arrives
   * (see reads-in-turns.js).
   */
  readPixelsInTurns(targets, onRead) {
    const jobs = targets.map((target) => ({ target, read: () => this.readPixelsAsync(target) }));
    return readAsyncInTurns(this.writes, jobs, onRead);
  }

  writePixels(target, bytes) {
    const expected = target.width * target.height * 4;
    if (!bytes || bytes.length !== expected) {
      throw new RangeError(`writePixels needs exactly ${expected} bytes, got ${bytes ? bytes.length : 0}`);
    }
    const texture = byteTexture(bytes, target.width, target.height, NearestFilter);
    try {
      this.blit(texture, target);
    } finally {
      texture.dispose();
    }
  }

  // The target's flat image as the 4:2:0 planes of a JPEG, drawn now and
  // read back in bands (jpeg-planes.js).
  renderJpegPlanes(target) {
    return renderJpegPlanes(this, target);
  }

  // Readies renderJpegPlanes's shaders ahead of a JPEG export.
  prepareJpegPlanes() {
    return prepareJpegPlanes(this);
  }

  // The raw pixels (premultiplied, bottom row first) of the rectangle at
  // document position (x, y), which must lie inside the target.
  readRegionPixels(target, x, y, w, h) {
    const block = new Uint8Array(w * h * 4);
    this.renderer.readRenderTargetPixels(target, x, target.height - y - h, w, h, block);
    return block;
  }

  readRegionStraight(target, x, y, w, h) {
    const width = Math.max(0, w);
    const height = Math.max(0, h);
    if (width === 0 || height === 0) return new Uint8ClampedArray(0);
    if (x < 0 || y < 0 || x + width > target.width || y + height > target.height) {
      return new Uint8ClampedArray(width * height * 4);
    }
    return straightTopDown(this.readRegionPixels(target, x, y, width, height), width, height);
  }

  /**
   * readPixels without holding the page: a promise of the same bytes (raw
   * premultiplied RGBA, bottom row first), of the target as it is at the
   * call, also when passes draw into it before the answer arrives; frames
   * go on being drawn meanwhile. Keep the target until the answer arrives.
   */
  readPixelsAsync(target) {
    return this.#readAsync(target, 0, 0, target.width, target.height);
  }

  /** readRegionStraight without holding the page: a promise of the same bytes. */
  async readRegionStraightAsync(target, x, y, w, h) {
    const width = Math.max(0, w);
    const height = Math.max(0, h);
    if (width === 0 || height === 0) return new Uint8ClampedArray(0);
    if (x < 0 || y < 0 || x + width > target.width || y + height > target.height) {
      return new Uint8ClampedArray(width * height * 4);
    }
    const block = await this.#readAsync(target, x, target.height - y - height, width, height);
    return straightTopDown(block, width, height);
  }

  #readAsync(target, x, y, w, h) {
    return readTargetAsync(this.renderer, target, x, y, w, h, {
      makeTarget: createRenderTarget,
      guardNextWrite: (guarded, fn) => this.writes.guardNextWrite(guarded, fn),
      // Runs in the middle of another pass's draw call: what that pass set
      // up (its material on the quad, its bound target) is put back.
      copyTexels: (source, destination, sx, sy) => {
        const material = this.quad.material;
        const bound = this.renderer.getRenderTarget();
        const u = this.texelCopyMat.uniforms;
        u.uTex.value = source.texture;
        u.uOffset.value.set(sx, sy);
        this.renderQuad(this.texelCopyMat, destination);
        u.uTex.value = null;
        this.quad.material = material;
        this.renderer.setRenderTarget(bound);
      },
    });
  }

  /**
   * A promise of what the native core's blank_rgba answers for the
   * target's pixels as they are at the call (1 every alpha 0, 2 every pixel
   * opaque white, 0 otherwise), found on the GPU without holding the page.
   */
  blankKindAsync(target) {
    return blankKindOf(this, target);
  }

  /** True while a layer of this compositor shows or prepares an uncommitted edit. */
  hasLivePreview() {
    for (const layer of this.registeredLayers) if (layer.previewLive) return true;
    return false;
  }

  dispose() {
    this.#disposeScratch();
    for (const target of this.ping) target.dispose();
    this.ping = [];
    this.releasePrepared();
    this.belowTarget?.dispose();
    this.belowTarget = null;
    this.renderer.dispose();
  }
}
