// The loopback HTTP endpoint of a running editor, through the SDK's
// Streamable HTTP client and through raw requests.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { connectHttp, connectStdio, freePort, rawHttp, readAutomationText, startProgram, waitForPort } from './harness/mcp.mjs';

const PING = '{"jsonrpc":"2.0","id":1,"method":"ping"}';

async function startEditor(t) {
  const port = await freePort();
  const program = startProgram(t, ['--new-window', `--mcp-http=${port}`]);
  await waitForPort(port);
  return { port, program };
}

test('a client initialises, lists the tools and reads the manual', async (t) => {
  const { port } = await startEditor(t);
  const client = await connectHttp(t, port);
  assert.equal(client.getServerVersion().name, 'oxapaint');
  const { tools } = await client.listTools();
  assert.equal(tools.length, 28);
  assert.equal(tools.at(-1).name, 'agent_control');
  const guide = await client.callTool({ name: 'guide', arguments: {} });
  assert.equal(guide.content[0].text, readAutomationText('AGENTS.md'));
  await assert.rejects(client.callTool({ name: 'Guide', arguments: {} }), { code: -32602, message: /Unknown tool: Guide/ });
});

test('the endpoint refuses foreign hosts and origins, other paths and methods', async (t) => {
  const { port } = await startEditor(t);
  const own = `127.0.0.1:${port}`;
  const cases = [
    [{ headers: { Host: own }, body: PING }, 200, '{"id":1,"jsonrpc":"2.0","result":{}}'],
    [{ headers: { Host: `localhost:${port}`, Origin: `http://localhost:${port}` }, body: PING }, 200, '{"id":1,"jsonrpc":"2.0","result":{}}'],
    [{ headers: { Host: `evil.example:${port}` }, body: PING }, 403, 'Forbidden host'],
    [{ headers: { Host: `localhost:${port}`, Origin: `http://127.0.0.1:${port}` }, body: PING }, 403, 'Forbidden origin'],
    [{ headers: { Host: own, Origin: 'null' }, body: PING }, 403, 'Forbidden origin'],
    [{ target: '/mcp/', headers: { Host: own }, body: PING }, 404, "Oxa Paint's MCP endpoint is /mcp"],
    [{ method: 'GET', headers: { Host: own } }, 405, 'POST JSON-RPC messages to /mcp'],
    [{ headers: { Host: own }, body: '{"jsonrpc":"2.0","method":"notifications/initialized"}' }, 202, ''],
  ];
  for (const [request, status, body] of cases) {
    const answer = await rawHttp(port, request);
    assert.equal(answer.status, status, JSON.stringify(request));
    assert.equal(answer.body, body, JSON.stringify(request));
    if (status === 405) assert.equal(answer.headers.allow, 'POST');
  }
  const bad = await rawHttp(port, { headers: { Host: own }, body: '{"id":' });
  assert.equal(bad.status, 200);
  assert.equal(JSON.parse(bad.body).error.code, -32700);
});

test('agent_control over HTTP switches the endpoint off', async (t) => {
  const { port } = await startEditor(t);
  const client = await connectHttp(t, port);
  const off = await client.callTool({ name: 'agent_control', arguments: { enabled: false } });
  assert.deepEqual(off.content, [{ type: 'text', text: '{"http_enabled":false}' }]);
  await assert.rejects(rawHttp(port, { headers: { Host: `127.0.0.1:${port}` }, body: PING }), { code: 'ECONNREFUSED' });
});

// Opens count connections that send nothing; each records what it received
// and whether the endpoint closed it.
async function idleConnections(port, count) {
  const connections = await Promise.all(
    Array.from({ length: count }, () => new Promise((resolve) => {
      const connection = { socket: net.connect(port, '127.0.0.1'), received: '', closed: false };
      connection.socket.setEncoding('latin1');
      connection.socket.on('data', (chunk) => {
        connection.received += chunk;
      });
      connection.socket.on('close', () => {
        connection.closed = true;
      });
      connection.socket.on('error', () => {});
      connection.socket.once('connect', () => resolve(connection));
      connection.socket.once('error', () => resolve(connection));
    })),
  );
  return connections;
}

test('beyond the connection cap clients are refused, and standard input is still served at once', async (t) => {
  const port = await freePort();
  // Few descriptors, as many clients as it takes to use them all up.
  const { client } = await connectStdio(t, { args: [`--mcp-http=${port}`], launcher: ['prlimit', '--nofile=512', '--'] });
  await waitForPort(port);
  const connections = await idleConnections(port, 600);
  t.after(() => connections.forEach((connection) => connection.socket.destroy()));
  await new Promise((resolve) => setTimeout(resolve, 500));

  const refused = connections.filter((connection) => connection.received.startsWith('HTTP/1.1 503 ') && connection.closed);
  assert.ok(refused.length >= 600 - 64, `${refused.length} of 600 idle connections were refused`);
  assert.match(refused[0].received, /\r\n\r\nOxa Paint's automation endpoint is busy; try again shortly\.$/);

  // Standard input does not share the endpoint's descriptors or threads:
  // a state read and a save answer as usual.
  const state = await client.callTool({ name: 'get_state', arguments: {} }, undefined, { timeout: 10000 });
  assert.notEqual(state.isError, true, JSON.stringify(state));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-cap-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const target = path.join(folder, 'saved.png');
  const saved = await client.callTool({ name: 'save_image', arguments: { path: target } }, undefined, { timeout: 10000 });
  assert.notEqual(saved.isError, true, JSON.stringify(saved));
  assert.ok(fs.statSync(target).size > 0);
});
