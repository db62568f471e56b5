// The GPU side of the paint bucket. One pass tests every pixel of a layer
// exactly as the native core's bucket fill does and packs the answers into
// a bit mask, 1/32 of the layer's size: for a global fill that mask is the
// region, for a contiguous one the core's connected_bits finds the seed's
// region in it. The other pass writes the fill colour over the region's
// pixels, straight into the layer. Only bit masks cross to the native side
// and back; the layer's pixels stay on the GPU.
//
// FillJob: {x, y} the seed in document pixels (top-left origin), `colour`
// four straight bytes r, g, b, a, `tolerance` 0 to 255, and `selection`
// ({x, y, w, h, mask}) or null.
import { DataTexture, NearestFilter, NoColorSpace, RedFormat, UnsignedByteType, Vector2, Vector4 } from 'three';
import { byteTexture } from './byte-texture.js';
import { passMaterial } from './materials.js';
import { fillApplyFragment } from './shaders/fill-apply.frag.js';
import { fillBitsFragment } from './shaders/fill-bits.frag.js';

/** The fill value the core writes: r, g, b times a / 255, halves away from zero. */
export function premultipliedFill([r, g, b, a]) {
  const coverage = a / 255;
  return [...[r, g, b].map((c) => Math.min(255, Math.round(c * coverage))), a];
}

// The selection's mask bytes as a one-channel texture, row 0 its top row.
function maskTexture(selection) {
  const texture = new DataTexture(selection.mask, selection.w, selection.h, RedFormat, UnsignedByteType);
  texture.minFilter = NearestFilter;
  texture.magFilter = NearestFilter;
  texture.generateMipmaps = false;
  texture.flipY = false;
  texture.unpackAlignment = 1;
  texture.colorSpace = NoColorSpace;
  texture.needsUpdate = true;
  return texture;
}

export class FillPasses {
  constructor(compositor) {
    this.compositor = compositor;
    this.bitsMat = passMaterial(fillBitsFragment, {
      uLayer: { value: null },
      uSeed: { value: new Vector2() },
      uLimit: { value: 0 },
      uClip: { value: false },
      uClipRect: { value: new Vector4() },
      uClipMask: { value: false },
      uMask: { value: null },
      uHeight: { value: 1 },
      uWidth: { value: 1 },
    });
    this.applyMat = passMaterial(fillApplyFragment, { uRegion: { value: null }, uFill: { value: new Vector4() } });
  }

  /**
   * A new target of ceil(width / 32) × height holding the pixels of the
   * target that the fill accepts, packed; the caller disposes of it.
   */
  acceptedBits(target, job) {
    const bits = this.compositor.makeTarget(Math.ceil(target.width / 32), target.height);
    const u = this.bitsMat.uniforms;
    const { selection } = job;
    u.uLayer.value = target.texture;
    u.uSeed.value.set(job.x, target.height - 1 - job.y);
    u.uLimit.value = Math.floor(job.tolerance);
    u.uHeight.value = target.height;
    u.uWidth.value = target.width;
    u.uClip.value = Boolean(selection);
    if (selection) u.uClipRect.value.set(selection.x, selection.y, selection.w, selection.h);
    const mask = selection?.mask ? maskTexture(selection) : null;
    u.uClipMask.value = Boolean(mask);
    u.uMask.value = mask;
    try {
      this.compositor.renderQuad(this.bitsMat, bits);
    } finally {
      u.uLayer.value = null;
      u.uMask.value = null;
      mask?.dispose();
    }
    return bits;
  }

  /**
   * Writes the fill colour over the region's pixels of the target: `region`
   * is a packed mask, as bytes (what the core answers) or as the target
   * acceptedBits made.
   */
  paint(target, job, region) {
    const u = this.applyMat.uniforms;
    const [r, g, b, a] = premultipliedFill(job.colour);
    u.uFill.value.set(r / 255, g / 255, b / 255, a / 255);
    const uploaded = region.isWebGLRenderTarget
      ? null
      : byteTexture(region, Math.ceil(target.width / 32), target.height, NearestFilter);
    u.uRegion.value = uploaded ?? region.texture;
    try {
      this.compositor.renderQuad(this.applyMat, target);
    } finally {
      u.uRegion.value = null;
      uploaded?.dispose();
    }
  }
}
