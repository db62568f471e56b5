// Raw layer pixels (premultiplied RGBA, bottom row first) straight into a
// render target's texture: one upload, no temporary texture and no pass.
import { Box2, NearestFilter, Vector2 } from 'three';
import { byteTexture } from './byte-texture.js';

/**
 * Puts a width × height block of pixels into the target's top-left corner,
 * cut at the target's edges: the block's last rows (the image's top rows)
 * meet the target's top edge. The target must already exist on the GPU
 * (every target from makeTarget does).
 */
export function uploadIntoTarget(renderer, target, pixels, width, height) {
  const w = Math.min(width, target.width);
  const h = Math.min(height, target.height);
  if (w <= 0 || h <= 0) return;
  const source = byteTexture(pixels, width, height, NearestFilter);
  // Rows below the target's bottom edge are the block's first rows.
  const skipped = height - h;
  try {
    renderer.copyTextureToTexture(source, target.texture, new Box2(new Vector2(0, skipped), new Vector2(w, skipped + h)),
      new Vector2(0, target.height - h));
  } finally {
    source.dispose();
  }
}
