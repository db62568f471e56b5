// The page of a real window started with --mcp-http, reached through the
// real MCP client: connect once it listens, then run async function bodies
// in the page.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { waitFor } from './app.mjs';

export async function connect(t, port) {
  const client = await waitFor(
    async () => {
      const candidate = new Client({ name: 'window-e2e', version: '1.0.0' });
      try {
        await candidate.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
        return candidate;
      } catch {
        return undefined;
      }
    },
    { what: 'the automation endpoint' },
  );
  t.after(() => client.close().catch(() => {}));
  return client;
}

// Runs an async function body in the page and gives what it returned.
export async function inPage(client, code) {
  const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout: 60000 });
  const text = reply.content?.[0]?.text ?? '';
  if (reply.isError) throw new Error(`run_js failed: ${text}`);
  return JSON.parse(text).result;
}
