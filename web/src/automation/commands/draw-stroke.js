// draw_stroke: one brush, chalk or eraser stroke through the points.
import { requireOneOf, requirePoints } from '../argument-checks.js';
import { playGesture } from '../gesture.js';
import { applyPaintArguments } from '../paint-arguments.js';

export function drawStrokeCommand({ app, hooks }) {
  return (args) => {
    applyPaintArguments(app, hooks, args);
    const tool = requireOneOf(args.tool ?? 'brush', 'tool', ['brush', 'chalk', 'eraser']);
    const points = requirePoints(args.points, 'points', 1);
    return playGesture(app, hooks, tool, points);
  };
}
