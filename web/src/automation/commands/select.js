// select: a rectangle, ellipse, lasso or wand selection, all or none.
import { pixelArgument, requireNumber, requireOneOf, requirePoints } from '../argument-checks.js';
import { fail } from '../errors.js';
import { playGesture } from '../gesture.js';
import { applyToolOptions } from '../paint-arguments.js';
import { describeSelection } from '../state-descriptions.js';
import { ellipsePolygon, rectFromPoints } from '../../selection/selection-geometry.js';
import { lassoSelection } from '../../selection/selection-masks.js';

const MODES = ['rect', 'ellipse', 'lasso', 'wand', 'all', 'none'];

function polygonSelection(app, points) {
  const { width, height } = app.compositor;
  const lasso = lassoSelection(points, width, height);
  return lasso ? { ...lasso, source: 'lasso' } : null;
}

export function selectCommand({ app, hooks }) {
  return async (args) => {
    const mode = requireOneOf(args.mode, 'mode', MODES);
    const { width, height } = app.compositor;
    if (mode === 'none') {
      app.setSelection(null);
    } else if (mode === 'all') {
      app.setSelection({ x: 0, y: 0, w: width, h: height, mask: null, source: 'rect' });
    } else if (mode === 'rect') {
      const x = requireNumber(args.x, 'x');
      const y = requireNumber(args.y, 'y');
      const w = requireNumber(args.width, 'width', 1);
      const h = requireNumber(args.height, 'height', 1);
      const rect = rectFromPoints(x, y, x + w, y + h);
      app.setSelection(rect ? { ...rect, source: 'rect' } : null);
    } else if (mode === 'ellipse') {
      const w = requireNumber(args.width, 'width', 1);
      const h = requireNumber(args.height, 'height', 1);
      const x = requireNumber(args.x, 'x');
      const y = requireNumber(args.y, 'y');
      app.setSelection(polygonSelection(app, ellipsePolygon(x, y, w, h)));
    } else if (mode === 'lasso') {
      app.setSelection(polygonSelection(app, requirePoints(args.points, 'points', 3)));
    } else {
      const options = {};
      if (args.tolerance !== undefined) options.wand_tolerance = args.tolerance;
      if (args.sample_merged !== undefined) options.wand_sample_merged = args.sample_merged;
      applyToolOptions(app, hooks, options);
      await playGesture(app, hooks, 'wand', [pixelArgument(app, args)]);
    }
    if (mode !== 'none' && !app.selection) fail('The selection came out empty');
    return { selection: describeSelection(app.selection) };
  };
}
