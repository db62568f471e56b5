// Installs the automation registry on the running editor and publishes its
// two entry points: window.__oxapaint for scripts in the page and, in the
// desktop shell, window.__oxapaintAutomation for the native bridge.
import { buildCommandTable } from './command-table.js';
import { COMMAND_NAMES } from './command-names.js';
import { createCommandRunner } from './command-runner.js';
import { createStateReaders } from './state-descriptions.js';

// hooks: the page functions that run_js bodies also get, and nothing more.
// platform: {invoke (native command call), desktop (true inside the desktop
// shell), blendModes, listRecentFiles (the recent files, newest first),
// global (the window), log}.
export function installAutomation(app, hooks, platform) {
  const { invoke, desktop, blendModes, listRecentFiles, global = globalThis, log = console.error } = platform;
  // A shell call that throws at once is treated like one that rejects.
  const send = (command, args) => Promise.resolve().then(() => invoke(command, args));
  const readers = createStateReaders({ app, hooks, blendModes });
  const commands = buildCommandTable({ app, hooks, readers, blendModes, platform: { invoke: send, desktop, listRecentFiles } });
  const runner = createCommandRunner({ commands, summary: readers.stateSummary, log });

  const showToast = app.toast;
  app.toast = (text) => {
    runner.collect(text);
    return showToast.call(app, text);
  };

  const call = (name, args = {}) => runner.call(name, args);
  global.__oxapaint = { call, commands: [...COMMAND_NAMES] };

  if (desktop) {
    global.__oxapaintAutomation = {
      run(id, name, args) {
        call(name, args).then((reply) => {
          send('automation_reply', { id, reply }).catch((error) => log('automation reply', error));
        });
      },
    };
    send('automation_ready').catch((error) => log('automation ready', error));
  }

  return { call, enqueue: runner.enqueue };
}
