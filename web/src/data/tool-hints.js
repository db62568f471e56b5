// The status-bar hint of each tool.
export const toolHints = Object.freeze({
  brush: 'Drag to paint on the active layer',
  chalk: 'Drag to paint with a grainy stroke',
  eraser: 'Drag to erase on the active layer',
  line: 'Drag a line or tap to add points · Tap the last point again or press Enter to finish · Esc cancels',
  curve: 'Tap 3 or more points for a curve · Tap the last point again or press Enter to finish · Esc cancels',
  rect: 'Drag to draw a rectangle · Hold Shift for a square',
  ellipse: 'Drag to draw an ellipse · Hold Shift for a circle',
  fill: 'Click to fill matching pixels with the current colour',
  eyedropper: 'Click to pick a colour from the flattened image',
  move: 'Drag to move the selected pixels or the active layer',
  pan: 'Drag to pan · Mouse wheel to zoom',
  select: 'Drag to select a rectangle · Hold Shift for a square',
  lasso: 'Drag around the area you want to select',
  wand: 'Click to select matching pixels',
});
