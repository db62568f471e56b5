// Runs automation commands one at a time in arrival order and packs each
// outcome into an AutomationReply. A call made from inside a running
// command (the `call` a run_js body receives) runs at once inside that
// command instead of queuing behind it, which would wait for itself.
import { errorText } from '../app/error-text.js';
import { AutomationError } from './errors.js';

// commands: Map of name -> async (args, context) => value.
// summary: () => StateSummary, taken after each successful command.
export function createCommandRunner({ commands, summary, log = console.error }) {
  let tail = Promise.resolve();
  let collector = null;

  // A notice shown while a command runs goes into that command's messages.
  function collect(text) {
    if (collector) collector.push(String(text));
  }

  async function execute(name, args, parent) {
    const messages = [];
    collector = messages;
    const context = { name, messages, running: true, nestedTail: Promise.resolve() };
    context.call = (innerName, innerArgs) => callFrom(context, innerName, innerArgs);
    let reply;
    try {
      const command = commands.get(name);
      if (!command) throw new AutomationError(`Unknown command "${name}"`);
      const result = await command(args ?? {}, context);
      reply = { ok: true, value: result ?? {}, messages, summary: safeSummary() };
    } catch (error) {
      if (!(error instanceof AutomationError)) log(`automation ${name}`, error);
      reply = { ok: false, error: errorText(error), messages };
    } finally {
      context.running = false;
      // Later notices of work this command did not await are not collected.
      if (collector === messages) collector = parent ? parent.messages : null;
    }
    if (parent) parent.messages.push(...messages);
    return reply;
  }

  function safeSummary() {
    try {
      return summary();
    } catch (error) {
      log('automation summary', error);
      return null;
    }
  }

  function call(name, args = {}) {
    const run = tail.then(() => execute(name, args, null));
    tail = run.then(() => undefined, () => undefined);
    return run;
  }

  // Work of the page's own that commands must wait for (the files named at
  // launch): it takes its place in the queue like a command.
  function enqueue(job) {
    const run = tail.then(() => job());
    tail = run.then(() => undefined, () => undefined);
    return run;
  }

  // Calls from one running command run one after another among themselves,
  // so their messages nest properly; once the command has ended they queue
  // like any other call.
  function callFrom(context, name, args = {}) {
    if (!context.running) return call(name, args);
    const run = context.nestedTail.then(() => (context.running ? execute(name, args, context) : call(name, args)));
    context.nestedTail = run.then(() => undefined, () => undefined);
    return run;
  }

  return { call, collect, enqueue };
}
