// move: the selected pixels of the active layer, or the whole layer, by an
// offset that keeps its fractions.
import { requireNumber } from '../argument-checks.js';
import { playGesture } from '../gesture.js';
import { activateLayerArgument } from '../paint-arguments.js';

export function moveCommand({ app, hooks }) {
  return (args) => {
    activateLayerArgument(app, args);
    const dx = requireNumber(args.dx, 'dx');
    const dy = requireNumber(args.dy, 'dy');
    return playGesture(app, hooks, 'move', [{ x: 0, y: 0 }, { x: dx, y: dy }]);
  };
}
