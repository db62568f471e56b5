// tool_gesture: any tool driven through the points as one press.
import { requirePoints } from '../argument-checks.js';
import { playGesture } from '../gesture.js';

export function toolGestureCommand({ app, hooks }) {
  return (args) => {
    const points = requirePoints(args.points, 'points', 1);
    return playGesture(app, hooks, args.tool, points, { shift: Boolean(args.shift) });
  };
}
