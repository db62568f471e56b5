// The registry's command bodies by name; the table takes the order of
// COMMAND_NAMES, and a name without a body answers as unknown.
import { COMMAND_NAMES } from './command-names.js';
import { applyEffectCommand } from './commands/apply-effect.js';
import { clipboardCommand } from './commands/clipboard.js';
import { drawLineCommand } from './commands/draw-line.js';
import { drawShapeCommand } from './commands/draw-shape.js';
import { drawStrokeCommand } from './commands/draw-stroke.js';
import { fillCommand } from './commands/fill.js';
import { getPixelCommand } from './commands/get-pixel.js';
import { getStateCommand } from './commands/get-state.js';
import { exportCommand } from './commands/export.js';
import { historyCommand } from './commands/history.js';
import { layerCommand } from './commands/layer.js';
import { moveCommand } from './commands/move.js';
import { newDocumentCommand } from './commands/new-document.js';
import { pickColorCommand } from './commands/pick-color.js';
import { pressKeyCommand } from './commands/press-key.js';
import { openImageCommand } from './commands/open-image.js';
import { recentFilesCommand } from './commands/recent-files.js';
import { runJsCommand } from './commands/run-js.js';
import { selectToolCommand } from './commands/select-tool.js';
import { selectCommand } from './commands/select.js';
import { setColorCommand } from './commands/set-color.js';
import { setOptionsCommand } from './commands/set-options.js';
import { toolGestureCommand } from './commands/tool-gesture.js';
import { transformCommand } from './commands/transform.js';
import { viewCommand } from './commands/view.js';

const BUILDERS = {
  apply_effect: applyEffectCommand,
  clipboard: clipboardCommand,
  get_state: getStateCommand,
  new_document: newDocumentCommand,
  layer: layerCommand,
  transform: transformCommand,
  open_image: openImageCommand,
  export: exportCommand,
  recent_files: recentFilesCommand,
  history: historyCommand,
  press_key: pressKeyCommand,
  view: viewCommand,
  run_js: runJsCommand,
  draw_line: drawLineCommand,
  draw_shape: drawShapeCommand,
  draw_stroke: drawStrokeCommand,
  fill: fillCommand,
  get_pixel: getPixelCommand,
  move: moveCommand,
  pick_color: pickColorCommand,
  select: selectCommand,
  select_tool: selectToolCommand,
  set_color: setColorCommand,
  set_options: setOptionsCommand,
  tool_gesture: toolGestureCommand,
};

// shared: {app, hooks, readers, blendModes, platform: {invoke, desktop, listRecentFiles}} handed to every command builder.
export function buildCommandTable(shared) {
  const table = new Map();
  for (const name of COMMAND_NAMES) {
    const build = BUILDERS[name];
    if (build) table.set(name, build(shared));
  }
  return table;
}
