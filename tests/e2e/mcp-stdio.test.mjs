// The MCP server over standard input and output, through the SDK's client
// and through plain pipes, against the real program.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';

import { EmptyResultSchema } from '@modelcontextprotocol/sdk/types.js';

import { connectHttp, connectStdio, freePort, makeHome, programPath, readAutomationText, startProgram } from './harness/mcp.mjs';

const TOOL_NAMES = [
  'guide', 'get_state', 'new_document', 'open_image', 'save_image', 'view_image', 'recent_files', 'set_color',
  'set_options', 'select_tool', 'draw_stroke', 'draw_line', 'draw_shape', 'fill', 'pick_color', 'get_pixel', 'select',
  'move', 'tool_gesture', 'layer', 'apply_effect', 'transform', 'clipboard', 'history', 'view', 'press_key', 'run_js',
  'agent_control',
];

test('initialize, the catalogue and the manual', async (t) => {
  const { client } = await connectStdio(t);
  assert.deepEqual(client.getServerVersion(), { name: 'oxapaint', title: 'Oxa Paint', version: '1.0.12' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.equal(Buffer.byteLength(client.getInstructions()), 549);

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), TOOL_NAMES);
  assert.deepEqual(tools, JSON.parse(readAutomationText('tools.json')));

  const guide = await client.callTool({ name: 'guide', arguments: {} });
  assert.deepEqual(guide.content, [{ type: 'text', text: readAutomationText('AGENTS.md') }]);
  assert.equal(guide.isError, undefined);
});

test('protocol faults are JSON-RPC errors, tool faults are results', async (t) => {
  const { client } = await connectStdio(t);
  await assert.rejects(client.callTool({ name: 'nope', arguments: {} }), { code: -32602, message: /Unknown tool: nope/ });
  await assert.rejects(client.request({ method: 'tools/lists', params: {} }, EmptyResultSchema), {
    code: -32601,
    message: /Method not found: tools\/lists/,
  });
  await assert.rejects(client.request({ method: 'tools/call', params: { name: 'fill', arguments: 5 } }, EmptyResultSchema), {
    code: -32602,
    message: /arguments must be an object/,
  });
  assert.deepEqual(await client.request({ method: 'prompts/list', params: {} }, EmptyResultSchema.passthrough()), { prompts: [] });

  const refused = await client.callTool({ name: 'agent_control', arguments: { enabled: 'yes' } });
  assert.deepEqual(refused, { content: [{ type: 'text', text: 'enabled must be boolean' }], isError: true });
  const relative = await client.callTool({ name: 'save_image', arguments: { path: 'out.png' } });
  assert.deepEqual(relative.content, [{ type: 'text', text: 'path must be an absolute path (got out.png)' }]);
  assert.equal(relative.isError, true);
});

test('agent_control switches the HTTP endpoint of a stdio instance', async (t) => {
  const port = await freePort();
  const { client } = await connectStdio(t, { env: { OXAPAINT_MCP_PORT: String(port) } });
  const on = await client.callTool({ name: 'agent_control', arguments: { enabled: true } });
  assert.deepEqual(on.content, [{ type: 'text', text: '{"http_enabled":true}' }]);

  const viaHttp = await connectHttp(t, port);
  assert.equal((await viaHttp.listTools()).tools.length, 28);
  await viaHttp.close();

  const off = await client.callTool({ name: 'agent_control', arguments: { enabled: false } });
  assert.deepEqual(off.content, [{ type: 'text', text: '{"http_enabled":false}' }]);
  await assert.rejects(connectHttp(null, port));
});

test('the end of input ends the program with 0, and stdout carries JSON-RPC only', async (t) => {
  const program = startProgram(t, ['--mcp']);
  program.child.stdin.write('{"jsonrpc":"2.0","id":1,"method":"ping"}\n\n   \n{"jsonrpc":"2.0","id":2,"method":"initialize"}\r\n');
  await program.line((line) => line.includes('"id":2'));
  program.child.stdin.write('{"jsonrpc":"2.0","id":3,"method":"ping"}');
  program.child.stdin.end();
  const { code } = await program.exited;
  assert.equal(code, 0);
  const lines = program.stdout().split('\n');
  assert.equal(lines.pop(), '');
  assert.deepEqual(lines.map((line) => JSON.parse(line).id).sort(), [1, 2, 3]);
  for (const line of lines) assert.equal(JSON.parse(line).jsonrpc, '2.0');
});

test('--list and --guide print the stored texts without a window', (t) => {
  const { env, remove } = makeHome();
  t.after(remove);
  delete env.DISPLAY;
  for (const [option, file] of [['--list', 'tools.json'], ['--guide', 'AGENTS.md']]) {
    const printed = spawnSync(programPath, [option], { env, encoding: 'utf8' });
    assert.equal(printed.status, 0);
    assert.equal(printed.stdout, readAutomationText(file) + '\n');
  }
  const manual = spawnSync(programPath, ['--guide'], { env, encoding: 'utf8' }).stdout;
  assert.ok(manual.startsWith('# Oxa Paint agent help\n'), manual.slice(0, 80));
});
