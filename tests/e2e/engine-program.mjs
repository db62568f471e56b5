// The running editor for checks that run inside its page through run_js:
// the real program under `--mcp`, reached with the shared MCP harness.
import { connectStdio } from './harness/mcp.mjs';

export async function startEditor() {
  const cleanups = [];
  const owner = { after: (fn) => cleanups.push(fn) };
  const { client, stderr } = await connectStdio(owner);
  return {
    client,
    stderr,
    /** Runs an async function body in the page and answers its JSON-safe result. */
    async runJs(code, timeout = 240_000) {
      const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout });
      const text = reply.content?.[0]?.text ?? '';
      if (reply.isError) throw new Error(`run_js failed: ${text}\n${stderr()}`);
      return JSON.parse(text).result;
    },
    async close() {
      for (const fn of cleanups.reverse()) await fn();
    },
  };
}
