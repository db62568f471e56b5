// The registry's command bodies by name, in table order. Commands whose
// parts of the editor are not built yet have no body and answer as unknown.
import { COMMAND_NAMES } from './command-names.js';
import { getStateCommand } from './commands/get-state.js';
import { historyCommand } from './commands/history.js';
import { runJsCommand } from './commands/run-js.js';
import { viewCommand } from './commands/view.js';

const BUILDERS = {
  get_state: getStateCommand,
  history: historyCommand,
  view: viewCommand,
  run_js: runJsCommand,
};

// shared: {app, hooks, readers} handed to every command builder.
export function buildCommandTable(shared) {
  const table = new Map();
  for (const name of COMMAND_NAMES) {
    const build = BUILDERS[name];
    if (build) table.set(name, build(shared));
  }
  return table;
}
