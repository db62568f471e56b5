// pick_color: the eyedropper at a pixel; a clear pixel keeps the colour.
import { colourHex } from '../../app/colour-text.js';
import { playGesture, samplePixel } from '../gesture.js';
import { pixelArgument } from '../argument-checks.js';

export function pickColorCommand({ app, hooks }) {
  return async (args) => {
    const point = pixelArgument(app, args);
    const sampled = samplePixel(app, point.x, point.y);
    await playGesture(app, hooks, 'eyedropper', [point]);
    const colour = app.color();
    return { sampled, picked: sampled.alpha > 0, color: { hex: colourHex(colour), alpha: colour.a } };
  };
}
