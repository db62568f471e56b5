// Tools and automation commands that go through the real page: forwarded
// tools over both transports, and the page's own automation commands
// (automation_info, automation_set_http) reached from a run_js body.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { connectHttp, connectStdio, freePort, programPath, repoRoot, startProgram, waitForPort } from './harness/mcp.mjs';

const LONG = { timeout: 120_000 };

// A tool's result text, parsed.
async function tool(client, name, args = {}) {
  const reply = await client.callTool({ name, arguments: args }, undefined, LONG);
  assert.equal(reply.isError, undefined, JSON.stringify(reply));
  return JSON.parse(reply.content[0].text);
}

// What a native command answers the page.
async function invokeFromPage(client, command, args = {}) {
  const code = `try { return { value: await window.__oxaShell.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}) }; }
                catch (error) { return { rejected: String(error.message ?? error) }; }`;
  return (await tool(client, 'run_js', { code })).result;
}

test('a forwarded tool answers through the page over stdio and HTTP', async (t) => {
  const port = await freePort();
  const { client } = await connectStdio(t, { env: { OXAPAINT_MCP_PORT: String(port) } });
  const state = await tool(client, 'get_state');
  assert.deepEqual(state.document, { width: 1024, height: 704 });
  // The reply's summary travels along as "state".
  assert.equal(state.state.layer_count, state.layers.length);
  assert.deepEqual(state.state.document, state.document);

  await tool(client, 'agent_control', { enabled: true });
  const viaHttp = await connectHttp(t, port);
  const again = await tool(viaHttp, 'get_state');
  assert.deepEqual(again.document, state.document);

  const failed = await client.callTool({ name: 'history', arguments: { action: 'sideways' } }, undefined, LONG);
  assert.equal(failed.isError, true);
  assert.match(failed.content[0].text, /^action must be one of: /);
});

test('automation_info and automation_set_http as the page sees them', async (t) => {
  const port = await freePort();
  const { client } = await connectStdio(t, { env: { OXAPAINT_MCP_PORT: String(port) } });
  const info = await invokeFromPage(client, 'automation_info');
  assert.deepEqual(info.value, {
    exe_path: programPath,
    guide_path: null, // the build folder has no installed manual
    http_error: null,
    http_running: false,
    http_url: `http://127.0.0.1:${port}/mcp`,
    stdio: true,
  });

  assert.deepEqual(await invokeFromPage(client, 'automation_set_http', { enabled: true }), { value: null });
  assert.equal((await invokeFromPage(client, 'automation_info')).value.http_running, true);
  await waitForPort(port);
  assert.deepEqual(await invokeFromPage(client, 'automation_set_http', { enabled: false }), { value: null });

  // A taken port: the switch is refused with the system's reason, which
  // automation_info then reports.
  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(port, '127.0.0.1', resolve));
  t.after(() => holder.close());
  const refused = await invokeFromPage(client, 'automation_set_http', { enabled: true });
  assert.equal(refused.rejected, `Port ${port} is unavailable: Address already in use`);
  const after = (await invokeFromPage(client, 'automation_info')).value;
  assert.equal(after.http_running, false);
  assert.equal(after.http_error, refused.rejected);

  const blob = await invokeFromPage(client, 'automation_take_blob', { id: 999 });
  assert.equal(blob.rejected, 'No pending image 999');
});

test('an installed program reports its manual as guide_path', async (t) => {
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-prefix-'));
  t.after(() => fs.rmSync(prefix, { recursive: true, force: true }));
  const installed = spawnSync('cmake', ['--install', path.join(repoRoot, 'build'), '--prefix', prefix], { encoding: 'utf8' });
  assert.equal(installed.status, 0, installed.stderr);
  const manual = path.join(prefix, 'share', 'oxapaint', 'AGENTS.md');
  assert.equal(fs.readFileSync(manual, 'utf8'), fs.readFileSync(path.join(repoRoot, 'resources/automation/AGENTS.md'), 'utf8'));

  const port = await freePort();
  startProgram(t, ['--new-window', `--mcp-http=${port}`], { executable: path.join(prefix, 'bin', 'oxapaint') });
  await waitForPort(port);
  const client = await connectHttp(t, port);
  const info = await invokeFromPage(client, 'automation_info');
  assert.equal(info.value.guide_path, manual);
  assert.equal(info.value.exe_path, path.join(prefix, 'bin', 'oxapaint'));
  assert.equal(info.value.http_running, true);
  assert.equal(info.value.stdio, false);
});
