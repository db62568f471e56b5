// A real MCP client for the real program: the SDK's Client over stdio
// (spawning build/oxapaint --mcp) and over Streamable HTTP, plus what the
// tests around it need — a private home for each program, free ports, raw
// HTTP requests and plain child processes.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const programPath = path.join(repoRoot, 'build', 'oxapaint');
export const automationTexts = path.join(repoRoot, 'resources', 'automation');

// A fresh HOME with its own XDG folders, so that no test reaches the user's
// running editor or web data, and the environment that points at it (with
// the display of the test run).
export function makeHome(t) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-e2e-'));
  for (const folder of ['config', 'data', 'cache', 'run']) fs.mkdirSync(path.join(home, folder), { mode: 0o700 });
  t?.after(() => fs.rmSync(home, { recursive: true, force: true }));
  // The display and its cookie: with HOME elsewhere, X finds no cookie of
  // its own.
  const display = {};
  for (const name of ['DISPLAY', 'XAUTHORITY']) if (process.env[name]) display[name] = process.env[name];
  return {
    home,
    env: {
      PATH: process.env.PATH ?? '/usr/bin:/bin',
      ...display,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, 'config'),
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_RUNTIME_DIR: path.join(home, 'run'),
    },
  };
}

export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

function newClient() {
  return new Client({ name: 'oxapaint-e2e', version: '1.0.0' });
}

// Starts `oxapaint --mcp` with the SDK's stdio transport and connects
// (initialize, then notifications/initialized). The SDK passes only a few
// variables to the child, so DISPLAY and the test's folders go explicitly.
export async function connectStdio(t, { args = [], env = {} } = {}) {
  const { env: homeEnv } = makeHome(t);
  const transport = new StdioClientTransport({
    command: programPath,
    args: ['--mcp', ...args],
    env: { ...homeEnv, ...env },
    stderr: 'pipe',
  });
  let stderr = '';
  transport.stderr?.on('data', (chunk) => {
    stderr += chunk;
  });
  const client = newClient();
  await client.connect(transport);
  t?.after(() => client.close());
  return { client, transport, stderr: () => stderr };
}

// Connects the SDK's Streamable HTTP transport to a running endpoint.
export async function connectHttp(t, port) {
  const client = newClient();
  await client.connect(new StreamableHTTPClientTransport(new URL(`http://127.0.0.1:${port}/mcp`)));
  t?.after(() => client.close());
  return client;
}

// Runs the program (or another build of it) with pipes on all three
// descriptors.
export function startProgram(t, args, { env = {}, executable = programPath } = {}) {
  const { env: homeEnv } = makeHome(t);
  const child = spawn(executable, args, { env: { ...homeEnv, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8').on('data', (chunk) => {
    stdout += chunk;
  });
  child.stderr.setEncoding('utf8').on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  t?.after(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  });
  return {
    child,
    exited,
    stdout: () => stdout,
    stderr: () => stderr,
    // The next complete stdout line that satisfies accept.
    async line(accept = () => true, timeoutMs = 20000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const lines = stdout.split('\n');
        const found = lines.slice(0, -1).find(accept);
        if (found !== undefined) return found;
        if (Date.now() > deadline || child.exitCode !== null) throw new Error(`no such line; stdout so far: ${stdout}`);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    },
  };
}

// Waits until something accepts connections on the port.
export async function waitForPort(port, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.once('connect', () => {
        socket.destroy();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    if (Date.now() > deadline) throw new Error(`nothing listens on port ${port}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// One raw HTTP request with exactly the headers given (Host included).
export function rawHttp(port, { method = 'POST', target = '/mcp', headers = {}, body = '' }) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      { host: '127.0.0.1', port, method, path: target, headers: { 'Content-Length': Buffer.byteLength(body), ...headers }, setHost: false },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => {
          text += chunk;
        });
        response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: text }));
      },
    );
    request.on('error', reject);
    request.end(body);
  });
}

export function readAutomationText(name) {
  return fs.readFileSync(path.join(automationTexts, name), 'utf8');
}
