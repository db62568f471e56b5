// Pure geometry of the size-changing operations.

// Texture-coordinate matrices (rows top first) mapping an output coordinate,
// v pointing up, to the source coordinate that is sampled.
export const uvTransforms = Object.freeze({
  flipH: [[-1, 0, 1], [0, 1, 0], [0, 0, 1]],
  flipV: [[1, 0, 0], [0, -1, 1], [0, 0, 1]],
  rotCW: [[0, -1, 1], [1, 0, 0], [0, 0, 1]],
  rotCCW: [[0, 1, 0], [-1, 0, 1], [0, 0, 1]],
});

export const transformLabels = Object.freeze({
  flipH: 'Flip horizontal',
  flipV: 'Flip vertical',
  rotCW: 'Rotate 90° CW',
  rotCCW: 'Rotate 90° CCW',
});

export const IDENTITY = Object.freeze([[1, 0, 0], [0, 1, 0], [0, 0, 1]]);

/** Whether the transform turns the image a quarter, exchanging width and height. */
export function swapsSize(key) {
  return key === 'rotCW' || key === 'rotCCW';
}

/**
 * Where the old image's top-left corner goes on a canvas of the new size for
 * anchor fractions ax, ay: rounded to the nearest pixel, halves upwards.
 */
export function canvasOffset(oldWidth, oldHeight, width, height, ax, ay) {
  return {
    dx: Math.floor((width - oldWidth) * ax + 0.5),
    dy: Math.floor((height - oldHeight) * ay + 0.5),
  };
}

/** The matrix that maps a w × h image onto the rectangle (x, y, w, h) of the canvas. */
export function cropMatrix(rect, width, height) {
  const { x, y, w, h } = rect;
  return [[w / width, 0, x / width], [0, h / height, (height - y - h) / height], [0, 0, 1]];
}
