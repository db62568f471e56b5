// The registry's commands in table order; window.__oxapaint.commands lists
// them all, also those whose bodies arrive with later parts of the editor.
export const COMMAND_NAMES = Object.freeze([
  'get_state', 'new_document', 'open_image', 'export', 'recent_files',
  'set_color', 'set_options', 'select_tool', 'draw_stroke', 'draw_line',
  'draw_shape', 'fill', 'pick_color', 'get_pixel', 'select', 'move',
  'tool_gesture', 'layer', 'apply_effect', 'transform', 'clipboard',
  'history', 'view', 'press_key', 'run_js',
]);
