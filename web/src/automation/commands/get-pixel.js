// get_pixel: the composite's colour at a pixel, over nothing.
import { samplePixel } from '../gesture.js';
import { pixelArgument } from '../argument-checks.js';

export function getPixelCommand({ app }) {
  return (args) => {
    const { x, y } = pixelArgument(app, args);
    return samplePixel(app, x, y);
  };
}
