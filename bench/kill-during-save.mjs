// Kills a save of a 256 MiB file over an existing one with SIGKILL at 20
// random moments and checks that the target always holds the whole old or
// the whole new bytes and that no temporary file is left beside it. Prints
// one line per run and a summary.
//   node bench/kill-during-save.mjs [runs] [MiB]
import { spawn } from 'node:child_process';
import { mkdtempSync, openSync, readSync, closeSync, statSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const driver = join(root, 'build', 'atomic_write_driver');
const runs = Number(process.argv[2] ?? 20);
const size = Number(process.argv[3] ?? 256) * 1024 * 1024;

// The one byte value the whole file holds, or -1 for a mixture or a wrong size.
function uniformByte(path) {
  if (statSync(path).size !== size) return -1;
  const fd = openSync(path, 'r');
  const chunk = Buffer.alloc(1 << 22);
  let expected = null;
  try {
    for (let offset = 0; offset < size; offset += chunk.length) {
      const got = readSync(fd, chunk, 0, chunk.length, offset);
      expected ??= Buffer.alloc(chunk.length, chunk[0]);
      if (!chunk.subarray(0, got).equals(expected.subarray(0, got))) return -1;
    }
  } finally {
    closeSync(fd);
  }
  return expected[0];
}

const folder = mkdtempSync(join(tmpdir(), 'oxapaint-kill-'));
const target = join(folder, 'picture.png');
writeFileSync(target, Buffer.alloc(size, 1));
let old = 1;
const outcomes = { old: 0, new: 0, damaged: 0 };
let strayTemporaries = 0;
try {
  for (let run = 0; run < runs; run += 1) {
    const next = old === 1 ? 2 : 1;
    const child = spawn(driver, [target, String(size), String(next)], { stdio: ['ignore', 'pipe', 'inherit'] });
    const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(signal ?? `exit ${code}`)));
    await new Promise((resolve) => child.stdout.once('data', resolve));
    // A 256 MiB save takes about a second here: most kills land inside it.
    const delay = Math.random() * 900;
    await new Promise((resolve) => setTimeout(resolve, delay));
    child.kill('SIGKILL');
    const exit = await exited;
    const value = uniformByte(target);
    const seen = value === old ? 'old' : value === next ? 'new' : 'damaged';
    outcomes[seen] += 1;
    if (seen === 'new') old = next;
    const temporaries = readdirSync(folder).filter((name) => name.startsWith('.tmp'));
    strayTemporaries += temporaries.length;
    for (const name of temporaries) rmSync(join(folder, name));  // so each run counts its own
    const how = exit === 'SIGKILL' ? `SIGKILL after ${delay.toFixed(0).padStart(4)} ms` : `finished before the kill (${exit})`;
    console.log(`run ${String(run + 1).padStart(2)}: ${how}, target holds the ${seen} bytes`);
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
console.log(`${runs} kills of a ${size / 1048576} MiB save: ${outcomes.old} old, ${outcomes.new} new, ${outcomes.damaged} damaged; ` +
  `${strayTemporaries} temporary files left by killed writers`);
process.exitCode = outcomes.damaged === 0 && strayTemporaries === 0 ? 0 : 1;
