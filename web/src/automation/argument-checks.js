// Checks of automation arguments. Every number may also arrive as numeric
// text; every failure names the argument the caller used.
import { fail } from './errors.js';

export function requireNumber(value, name, lower = -Infinity, upper = Infinity) {
  let number = value;
  if (typeof value === 'string' && value.trim() !== '') number = Number(value);
  if (typeof number !== 'number' || !Number.isFinite(number)) fail(`${name} must be a number`);
  if (number < lower || number > upper) {
    fail(`${name} must be between ${lower} and ${upper} (got ${number})`);
  }
  return number;
}

// Nearest integer with halves upwards (-2.5 gives -2); the bounds apply to
// the value before rounding, so 8192.4 is out of 1 .. 8192.
export function requireInteger(value, name, lower = -Infinity, upper = Infinity) {
  return Math.round(requireNumber(value, name, lower, upper));
}

export function requirePoints(value, name = 'points', minimum = 1) {
  if (!Array.isArray(value) || value.length < minimum) {
    fail(`${name} needs at least ${minimum} point(s)`);
  }
  return value.map((point, i) => {
    const pair = Array.isArray(point);
    const x = pair ? point[0] : point?.x;
    const y = pair ? point[1] : point?.y;
    return {
      x: requireNumber(x, `${name}[${i}].x`),
      y: requireNumber(y, `${name}[${i}].y`),
    };
  });
}

export function requireOneOf(value, name, allowed) {
  if (!allowed.some((member) => member === value)) {
    fail(`${name} must be one of: ${allowed.join(', ')}`);
  }
  return value;
}

export function layerArgument(app, value, name = 'layer') {
  const index = requireInteger(value, name, 0, app.layers.length - 1);
  return { index, layer: app.layers[index] };
}

export function requireActiveLayer(app) {
  return app.activeLayer() ?? fail('There is no active layer');
}


// The x and y of a pixel of the canvas.
export function pixelArgument(app, args) {
  const { width, height } = app.compositor;
  return {
    x: requireInteger(args.x, 'x', 0, width - 1),
    y: requireInteger(args.y, 'y', 0, height - 1),
  };
}
