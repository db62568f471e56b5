// draw_shape: a filled rectangle, or the filled ellipse inscribed in it.
import { requireNumber, requireOneOf } from '../argument-checks.js';
import { playGesture } from '../gesture.js';
import { applyPaintArguments } from '../paint-arguments.js';

export function drawShapeCommand({ app, hooks }) {
  return (args) => {
    const shape = requireOneOf(args.shape, 'shape', ['rect', 'ellipse']);
    const x = requireNumber(args.x, 'x');
    const y = requireNumber(args.y, 'y');
    const width = requireNumber(args.width, 'width', 1);
    const height = requireNumber(args.height, 'height', 1);
    applyPaintArguments(app, hooks, args);
    return playGesture(app, hooks, shape, [{ x, y }, { x: x + width, y: y + height }]);
  };
}
