// run_js: runs the given text as the body of an async function of
// (app, hooks, call) in the page and answers what it returned.
import { fail } from '../errors.js';
import { jsonSafe } from '../json-safe.js';

const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;

export function runJsCommand({ app, hooks }) {
  return async (args, context) => {
    if (typeof args.code !== 'string') fail('code must be a string (an async function body; use return)');
    const body = new AsyncFunction('app', 'hooks', 'call', args.code);
    // `call` from the body runs inside this command rather than behind it.
    const result = await body(app, hooks, context.call);
    return { result: jsonSafe(result) };
  };
}
