// Whether a layer is blank, tested on the GPU: the answer of the native
// core's blank_rgba for the layer's pixels (1 when every alpha is 0, 2 when
// every pixel is opaque white, 0 otherwise), while only a summary of 1/256
// of the layer's size is read back, without holding the page.
import { Vector2 } from 'three';
import { passMaterial } from './materials.js';
import { createRenderTarget } from './render-target.js';
import { BLANK_CELL, blankCellsFragment } from './shaders/blank-cells.frag.js';

export const BLANK_TRANSPARENT = 1;
export const BLANK_WHITE = 2;

/** The kind of a summary read back: red bytes the cells' largest alpha, green their smallest channel. */
export function blankKindOfCells(cells) {
  let largestAlpha = 0;
  let smallest = 255;
  for (let i = 0; i < cells.length; i += 4) {
    if (cells[i] > largestAlpha) largestAlpha = cells[i];
    if (cells[i + 1] < smallest) smallest = cells[i + 1];
  }
  if (largestAlpha === 0) return BLANK_TRANSPARENT;
  return smallest === 255 ? BLANK_WHITE : 0;
}

let material = null;

/**
 * A promise of the target's blank kind as it is at the call: the summary
 * pass is issued at once, so later writes into the target do not count.
 * It may be called just before another pass writes (that pass's material
 * and bound target are put back), and clears nothing: the pass covers the
 * whole summary.
 */
export async function blankKindOf(compositor, target) {
  material ??= passMaterial(blankCellsFragment, { uLayer: { value: null }, uSize: { value: new Vector2(1, 1) } });
  const cells = createRenderTarget(Math.ceil(target.width / BLANK_CELL), Math.ceil(target.height / BLANK_CELL));
  try {
    const { quad, renderer } = compositor;
    const previousMaterial = quad.material;
    const bound = renderer.getRenderTarget();
    material.uniforms.uLayer.value = target.texture;
    material.uniforms.uSize.value.set(target.width, target.height);
    compositor.renderQuad(material, cells);
    material.uniforms.uLayer.value = null;
    quad.material = previousMaterial;
    renderer.setRenderTarget(bound);
    return blankKindOfCells(await compositor.readPixelsAsync(cells));
  } finally {
    cells.dispose();
  }
}
