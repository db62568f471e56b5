// Starts the real build/oxapaint for end-to-end tests and looks at its window
// from the outside, as a window manager would.
//
// Every test file (node --test runs each in a process of its own) gets one
// private home: HOME and the XDG folders point into a temporary folder, so no
// test reaches the user's running editor, its single-instance socket or its
// web data. Programs started from the same file share that home, which is
// what a second launch needs to find the first.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';

const run = promisify(execFile);

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const programPath = path.join(repoRoot, 'build', 'oxapaint');
const windowTool = path.join(repoRoot, 'build', 'x11_window_tool');

// A fresh HOME with its own XDG folders, so that no test reaches the user's
// running editor or web data, and the environment that points at it (with
// the display of the test run). remove() deletes it; the program that used
// it must have ended first.
export function makeHome() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-e2e-'));
  for (const folder of ['config', 'data', 'cache', 'run']) fs.mkdirSync(path.join(root, folder), { mode: 0o700 });
  const inherited = { PATH: '/usr/bin:/bin' };
  // The display and its cookie: with HOME elsewhere X would find no cookie.
  for (const name of ['DISPLAY', 'XAUTHORITY', 'PATH']) if (process.env[name]) inherited[name] = process.env[name];
  return {
    root,
    env: {
      ...inherited,
      HOME: root,
      XDG_CONFIG_HOME: path.join(root, 'config'),
      XDG_DATA_HOME: path.join(root, 'data'),
      XDG_CACHE_HOME: path.join(root, 'cache'),
      XDG_RUNTIME_DIR: path.join(root, 'run'),
      // No session bus under Xvfb: GTK keeps its settings in memory.
      GSETTINGS_BACKEND: 'memory',
      // A fresh home gains nothing from a shader cache, and the web view's
      // helper processes would go on writing it after the program ended.
      MESA_SHADER_CACHE_DISABLE: 'true',
    },
    // The web view's helper processes may still write a moment after the
    // program has gone: what cannot be removed now goes when the tests end.
    remove: () => {
      try {
        fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
      } catch {
        process.on('exit', () => fs.rmSync(root, { recursive: true, force: true }));
      }
    },
  };
}

let fileHome = null;

// The private home of this test file, created on first use and removed when
// the process ends.
export function testHome() {
  if (fileHome) return fileHome;
  fileHome = makeHome();
  process.on('exit', () => fs.rmSync(fileHome.root, { recursive: true, force: true }));
  return fileHome;
}

export async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// promise, or a rejection with message after ms; the timer never outlives it.
function withTimeout(promise, ms, message) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(message())), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Waits until check() gives something other than undefined/false.
export async function waitFor(check, { timeoutMs = 20000, what = 'the condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false && value !== null) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Asks the X11 tool; its answer is one line.
async function tool(...args) {
  const { stdout } = await run(windowTool, args.map(String), { env: testHome().env });
  return stdout.trim();
}

// The ids of processes below pid whose command name starts with prefix.
export function descendants(pid, prefix) {
  const parents = new Map();
  const names = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      names.set(Number(entry), stat.slice(stat.indexOf('(') + 1, close));
      parents.set(Number(entry), Number(stat.slice(close + 2).split(' ')[1]));
    } catch {
      // The process ended while we looked.
    }
  }
  const found = [];
  for (const [child, name] of names) {
    if (!name.startsWith(prefix)) continue;
    for (let up = parents.get(child), depth = 0; up && depth < 6; up = parents.get(up), depth += 1) {
      if (up === pid) {
        found.push(child);
        break;
      }
    }
  }
  return found;
}

// Spawns the program in this file's home (env adds to it) and collects its
// output as text.
function spawnProgram(args, env, options) {
  const child = spawn(programPath, args, { ...options, env: { ...testHome().env, ...env } });
  const output = { stdout: '', stderr: '' };
  for (const name of ['stdout', 'stderr']) {
    child[name].setEncoding('utf8').on('data', (chunk) => {
      output[name] += chunk;
    });
  }
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, output, exited };
}

// Starts build/oxapaint with args in this file's home (env adds to it).
// The returned handle is stopped after the test when t is given.
export function startApp({ args = [], env = {}, t } = {}) {
  const { child, output, exited } = spawnProgram(args, env, { stdio: ['pipe', 'pipe', 'pipe'] });
  const running = () => child.exitCode === null && child.signalCode === null;

  const app = {
    child,
    pid: child.pid,
    exited,
    stdout: () => output.stdout,
    stderr: () => output.stderr,

    // Waits for a stderr text matching pattern (a RegExp or a string).
    async waitForStderr(pattern, timeoutMs = 20000) {
      const matches = () => (typeof pattern === 'string' ? output.stderr.includes(pattern) : pattern.test(output.stderr));
      return waitFor(
        () => {
          if (matches()) return true;
          if (!running()) throw new Error(`the program exited first; stderr: ${output.stderr}`);
          return false;
        },
        { timeoutMs, what: `${pattern} on stderr` },
      );
    },

    // The X window id of the program's mapped top-level window.
    async waitForWindow(timeoutMs = 30000) {
      return waitFor(
        async () => {
          if (!running()) throw new Error(`the program exited before its window showed; stderr: ${output.stderr}`);
          const id = await tool('find', child.pid);
          return id === '' ? undefined : id;
        },
        { timeoutMs, what: 'the window' },
      );
    },

    // What a window manager sees: title, inner size, minimum size, mapped.
    async windowInfo() {
      return JSON.parse(await tool('info', await app.waitForWindow()));
    },

    // The window manager's close request (WM_DELETE_WINDOW).
    async requestClose() {
      await tool('close', await app.waitForWindow());
    },

    // The page's web processes (WebKit runs them below the program).
    webProcesses: () => descendants(child.pid, 'WebKitWebProces'),

    // Asks the window to close and waits for the exit: {code, signal}.
    async close(timeoutMs = 20000) {
      if (!running()) return exited;
      await app.requestClose();
      return withTimeout(exited, timeoutMs, () => `the program did not exit after the close request; stderr: ${output.stderr}`);
    },

    // Ends the program however it is: TERM, then KILL.
    async stop() {
      if (!running()) return exited;
      child.kill('SIGTERM');
      try {
        return await withTimeout(exited, 3000, () => 'no exit after SIGTERM');
      } catch {
        child.kill('SIGKILL');
        return exited;
      }
    },
  };
  t?.after(() => app.stop());
  return app;
}

// Runs the program to its end (for launches that end on their own, such as
// a second launch or an information option): {code, signal, stdout, stderr}.
export async function runApp({ args = [], env = {}, cwd, timeoutMs = 20000 } = {}) {
  const { child, output, exited } = spawnProgram(args, env, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  const { code, signal } = await exited;
  clearTimeout(timer);
  return { code, signal, ...output };
}
