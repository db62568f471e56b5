// One editor for a whole test file: started before the first test, closed
// after the last, with the two calls the tests use.
import { before, after } from 'node:test';
import { connectStdio } from './mcp.mjs';

export function mcpSession(options = {}) {
  const cleanups = [];
  let client;
  before(async () => {
    ({ client } = await connectStdio({ after: (fn) => cleanups.push(fn) }, options));
  });
  after(async () => {
    for (const cleanup of cleanups.reverse()) await cleanup();
  });
  return {
    /** A tool's text, or {error} for a failed tool. */
    async tool(name, args = {}) {
      const reply = await client.callTool({ name, arguments: args }, undefined, { timeout: 120_000 });
      const text = reply.content?.find((item) => item.type === 'text')?.text ?? '';
      return reply.isError ? { error: text } : { text };
    },
    /** Runs an async function body in the page; answers its result. */
    async page(code) {
      const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout: 120_000 });
      const text = reply.content?.[0]?.text ?? '';
      if (reply.isError) throw new Error(`run_js failed: ${text}`);
      return JSON.parse(text).result;
    },
  };
}
