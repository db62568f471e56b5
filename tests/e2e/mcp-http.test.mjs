// The loopback HTTP endpoint of a running editor, through the SDK's
// Streamable HTTP client and through raw requests.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { connectHttp, freePort, rawHttp, readAutomationText, startProgram, waitForPort } from './harness/mcp.mjs';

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
