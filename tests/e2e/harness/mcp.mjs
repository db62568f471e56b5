// A real MCP client for the real program: the SDK's Client over stdio
// (spawning build/oxapaint --mcp) and over Streamable HTTP, plus what the
// tests around it need — a private home for each program, free ports, raw
// HTTP requests and plain child processes.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';

import { manualText } from '../../../web/src/automation/manual-text.js';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';

import { freePort, makeHome, programPath, repoRoot } from './app.mjs';

export { freePort, makeHome, programPath, repoRoot };
export const automationTexts = path.join(repoRoot, 'resources', 'automation');

function newClient() {
  return new Client({ name: 'oxapaint-e2e', version: '1.0.0' });
}

// Starts `oxapaint --mcp` with the SDK's stdio transport and connects
// (initialize, then notifications/initialized). The SDK passes only a few
// variables to the child, so DISPLAY and the test's folders go explicitly.
// launcher: a command and its arguments that run the program (such as
// prlimit with its limits).
export async function connectStdio(t, { args = [], env = {}, launcher = [] } = {}) {
  const { env: homeEnv, remove } = makeHome();
  const [command, ...launcherArgs] = [...launcher, programPath];
  const transport = new StdioClientTransport({
    command,
    args: [...launcherArgs, '--mcp', ...args],
    env: { ...homeEnv, ...env },
    stderr: 'pipe',
  });
  let stderr = '';
  transport.stderr?.on('data', (chunk) => {
    stderr += chunk;
  });
  const client = newClient();
  // Closing ends standard input, which ends the program; then its home goes.
  t?.after(async () => {
    await client.close();
    remove();
  });
  await client.connect(transport);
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
  const { env: homeEnv, remove } = makeHome();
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
  t?.after(async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await exited;
    remove();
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

// The texts as the program serves them (the manual without its maintainers' comment).
export function readAutomationText(name) {
  const stored = fs.readFileSync(path.join(automationTexts, name), 'utf8');
  return name === 'AGENTS.md' ? manualText(stored) : stored;
}
