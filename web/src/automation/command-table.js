// The registry's command bodies by name, in table order. Commands whose
// parts of the editor are not built yet have no body and answer as unknown.
import { COMMAND_NAMES } from './command-names.js';
import { applyEffectCommand } from './commands/apply-effect.js';
import { getStateCommand } from './commands/get-state.js';
import { exportCommand } from './commands/export.js';
import { historyCommand } from './commands/history.js';
import { layerCommand } from './commands/layer.js';
import { newDocumentCommand } from './commands/new-document.js';
import { pressKeyCommand } from './commands/press-key.js';
import { openImageCommand } from './commands/open-image.js';
import { recentFilesCommand } from './commands/recent-files.js';
import { runJsCommand } from './commands/run-js.js';
import { transformCommand } from './commands/transform.js';
import { viewCommand } from './commands/view.js';

const BUILDERS = {
  apply_effect: applyEffectCommand,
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
};

// shared: {app, hooks, readers, blendModes, platform: {invoke, desktop}} handed to every command builder.
export function buildCommandTable(shared) {
  const table = new Map();
  for (const name of COMMAND_NAMES) {
    const build = BUILDERS[name];
    if (build) table.set(name, build(shared));
  }
  return table;
}
