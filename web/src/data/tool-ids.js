// The fourteen tool ids in the order of the tool table; the tool bar, the
// keys and the automation registry all use these names.
export const TOOL_IDS = Object.freeze([
  'brush', 'chalk', 'eraser', 'line', 'curve', 'rect', 'ellipse',
  'fill', 'eyedropper', 'move', 'pan', 'select', 'lasso', 'wand',
]);
