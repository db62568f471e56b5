// Render targets as straight image data, top row first, for flat output.
import { straightTopDown } from '../engine/straight-pixels.js';

export { straightTopDown };

/** readStraightImage: the target's pixels as ImageData-shaped straight pixels. */
export function readStraightImage(compositor, target) {
  const { width, height } = target;
  const data = straightTopDown(compositor.readPixels(target), width, height);
  return typeof ImageData === 'function' ? new ImageData(data, width, height) : { data, width, height };
}
