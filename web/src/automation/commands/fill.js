// fill: the paint bucket at a pixel, with the fill mode and tolerance.
import { playGesture } from '../gesture.js';
import { applyPaintArguments } from '../paint-arguments.js';
import { pixelArgument } from '../argument-checks.js';

export function fillCommand({ app, hooks }) {
  return (args) => {
    applyPaintArguments(app, hooks, args);
    return playGesture(app, hooks, 'fill', [pixelArgument(app, args)]);
  };
}
