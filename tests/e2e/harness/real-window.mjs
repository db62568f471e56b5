// The real editor window on a desktop of the test's own (Xvfb with a window
// manager), focused and reachable both ways: real X input with xdotool, and
// page checks as run_js bodies over the loopback MCP endpoint.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { freePort, startApp, waitFor } from './app.mjs';
import { startDesktop } from './desktop.mjs';

// Answers {desktop, app, windowId, page (code) → the body's JSON-safe result}.
export async function startRealWindow(t, name) {
  const desktop = await startDesktop(t);
  const port = await freePort();
  const app = startApp({ args: [`--mcp-http=${port}`], env: { DISPLAY: desktop.display, XAUTHORITY: '' }, t });
  const client = await waitFor(async () => {
    const candidate = new Client({ name, version: '1.0.0' });
    try {
      await candidate.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
      return candidate;
    } catch {
      return undefined;
    }
  }, { what: 'the automation endpoint' });
  t.after(() => client.close().catch(() => {}));
  const page = async (code) => {
    const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout: 60000 });
    const text = reply.content?.[0]?.text ?? '';
    if (reply.isError) throw new Error(`run_js failed: ${text}`);
    return JSON.parse(text).result;
  };
  const { xdotool } = desktop;
  const { stdout } = await xdotool('search', '--sync', '--onlyvisible', '--name', 'Oxa Paint');
  const windowId = stdout.trim().split('\n')[0];
  await xdotool('windowactivate', '--sync', windowId);
  await page('document.activeElement?.blur?.(); window.focus();');
  return { desktop, app, windowId, page };
}
