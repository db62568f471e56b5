// An X server of the test's own, with a window manager so windows can take
// the focus, and xdotool aimed at it: for tests that send real X input.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

// Xvfb on a display number it picks itself, and openbox on it.
export async function startDesktop(t) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.once('exit', () => reject(new Error('Xvfb ended before it chose a display')));
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.XAUTHORITY;
  const manager = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
  t.after(async () => {
    manager.kill();
    server.kill();
  });
  const xdotool = (...args) => run('xdotool', args, { env });
  return { display, env, xdotool };
}
