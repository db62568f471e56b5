// Starts the real editor under `--mcp` and talks to it with an MCP client,
// for checks that run inside the page through run_js.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const programPath = process.env.OXAPAINT_BIN ?? path.join(root, 'build/oxapaint');

export async function startEditor() {
  const transport = new StdioClientTransport({
    command: programPath,
    args: ['--mcp'],
    env: { ...process.env },
    stderr: 'inherit',
  });
  const client = new Client({ name: 'oxapaint-engine-checks', version: '1.0.0' });
  await client.connect(transport);
  return {
    client,
    /** Runs an async function body in the page and answers its JSON-safe result. */
    async runJs(code, timeout = 240_000) {
      const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout });
      const text = reply.content?.[0]?.text ?? '';
      if (reply.isError) throw new Error(`run_js failed: ${text}`);
      return JSON.parse(text).result;
    },
    close: () => client.close(),
  };
}
