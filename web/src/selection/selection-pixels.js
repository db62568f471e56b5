// The selected pixels of a layer or of the composite as a ClipImage
// {x, y, w, h, straight (RGBA, top row first), mask or null}, and the GPU
// steps that clear them from a layer or draw them back. The move tool, copy,
// cut, paste, clear and crop share these.
import { LinearFilter, NearestFilter } from 'three';
import { byteTexture } from '../engine/byte-texture.js';
import { alphaBytes } from '../core/client.js';

export function readSelectionRegion(compositor, target, selection) {
  const x0 = Math.min(Math.max(selection.x, 0), target.width - 1);
  const y0 = Math.min(Math.max(selection.y, 0), target.height - 1);
  const w = Math.min(selection.w, target.width - x0);
  const h = Math.min(selection.h, target.height - y0);
  if (!(w > 0 && h > 0)) return null;
  const straight = compositor.readRegionStraight(target, x0, y0, w, h);
  let mask = null;
  // A mask only fits the region when the rectangle was not cut.
  if (selection.mask && w === selection.w && h === selection.h) {
    mask = new Uint8Array(selection.mask);
    for (let i = 0; i < mask.length; i++) if (mask[i] === 0) straight[i * 4 + 3] = 0;
  }
  return { x: x0, y: y0, w, h, straight, mask };
}

export function clipIsEmpty(clip) {
  const { straight } = clip;
  for (let i = 3; i < straight.length; i += 4) if (straight[i] !== 0) return false;
  return true;
}

export function readLayerSelection(compositor, layer, selection) {
  return readSelectionRegion(compositor, layer.target, selection);
}

export function readMergedSelection(compositor, layers, selection) {
  const composite = compositor.composite(layers, { background: 'none' });
  return readSelectionRegion(compositor, composite, selection);
}

// Clears the selected pixels: every pixel of the rectangle when there is
// no mask.
export function eraseSelection(brushEngine, layer, selection) {
  const bytes = alphaBytes(selection);
  const texture = byteTexture(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength), selection.w, selection.h, NearestFilter);
  try {
    brushEngine.eraseByTexture(layer, texture, selection.x, selection.y, selection.w, selection.h);
  } finally {
    texture.dispose();
  }
}

// The clip's straight pixels as a texture, bottom row first like every
// target, uploaded as they are: no canvas in between, so no premultiplied
// round trip loses the colour of semi-transparent pixels.
export function clipTexture(clip) {
  const { w, h, straight } = clip;
  const rowBytes = w * 4;
  const rows = new Uint8Array(w * h * 4);
  for (let r = 0; r < h; r++) rows.set(straight.subarray(r * rowBytes, (r + 1) * rowBytes), (h - 1 - r) * rowBytes);
  return byteTexture(rows, w, h, LinearFilter);
}

export function drawClip(brushEngine, layer, clip, x = clip.x, y = clip.y) {
  const texture = clipTexture(clip);
  try {
    brushEngine.drawTexture(layer, texture, x, y, clip.w, clip.h);
  } finally {
    texture.dispose();
  }
}
