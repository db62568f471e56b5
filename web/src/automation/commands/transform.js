// transform: flips and quarter turns through the action table, resizing the
// image and changing the canvas size.
import { requireInteger, requireNumber, requireOneOf } from '../argument-checks.js';
import { fail } from '../errors.js';
import { MAX_SIDE } from './new-document.js';

const OPERATIONS = ['flip_horizontal', 'flip_vertical', 'rotate_cw', 'rotate_ccw', 'resize', 'canvas_size'];
const ACTION_OF = { flip_horizontal: 'flip-h', flip_vertical: 'flip-v', rotate_cw: 'rot-cw', rotate_ccw: 'rot-ccw' };

export const canvasAnchors = Object.freeze({
  'top-left': [0, 0],
  top: [0.5, 0],
  'top-right': [1, 0],
  left: [0, 0.5],
  center: [0.5, 0.5],
  right: [1, 0.5],
  'bottom-left': [0, 1],
  bottom: [0.5, 1],
  'bottom-right': [1, 1],
});

// The requested size; a missing side follows the canvas's proportions,
// taken to the nearest pixel with halves upwards.
export function requestedSize(args, canvasWidth, canvasHeight) {
  let { width, height } = args;
  if (width === undefined && height === undefined) fail('Give width and/or height');
  if (width === undefined) width = Math.floor((requireNumber(height, 'height', 1) * canvasWidth) / canvasHeight + 0.5);
  else if (height === undefined) height = Math.floor((requireNumber(width, 'width', 1) * canvasHeight) / canvasWidth + 0.5);
  return {
    width: requireInteger(width, 'width', 1, MAX_SIDE),
    height: requireInteger(height, 'height', 1, MAX_SIDE),
  };
}

export function transformCommand({ app, hooks }) {
  return async (args) => {
    const operation = requireOneOf(args.operation, 'operation', OPERATIONS);
    if (ACTION_OF[operation]) {
      await hooks.actions[ACTION_OF[operation]]();
      return {};
    }
    const { width, height } = requestedSize(args, app.compositor.width, app.compositor.height);
    if (operation === 'resize') {
      app.resizeDocument(width, height);
      return {};
    }
    const anchorName = args.anchor ?? 'center';
    const anchor = Object.hasOwn(canvasAnchors, anchorName) ? canvasAnchors[anchorName] : null;
    if (!anchor) fail(`anchor must be one of: ${Object.keys(canvasAnchors).join(', ')}`);
    app.resizeCanvas(width, height, anchor[0], anchor[1]);
    return {};
  };
}
