// Kills a save over an existing file with SIGKILL at 20 random moments and
// checks that the target always holds the whole old or the whole new file.
// The save is the program's own path: 256 MiB deflated into one zlib stream
// on every core, then written through a temporary file and one rename
// (build/atomic_write_driver). A target that does not inflate to exactly
// one of the two contents counts as damaged; a temporary file left beside
// it counts as a leftover. Prints one line per run and a summary, and fails
// on any damage or leftover.
//   node bench/kill-during-save.mjs [runs] [MiB]
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const driver = join(root, 'build', 'atomic_write_driver');
const runs = Number(process.argv[2] ?? 20);
const size = Number(process.argv[3] ?? 256) * 1024 * 1024;

// The driver's pattern for a seed: one period of 65,537 bytes, repeated.
const PERIOD = 65537;
function period(seed) {
  const bytes = Buffer.alloc(PERIOD);
  let state = (Math.imul(seed, 2654435761) + 1) >>> 0;
  for (let i = 0; i < PERIOD; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}
const periods = { 1: period(1), 2: period(2) };

// The seed whose whole content the target holds, or 0 for anything else.
function heldSeed(path) {
  let content;
  try {
    content = inflateSync(readFileSync(path), { maxOutputLength: size + 1 });
  } catch {
    return 0;
  }
  if (content.length !== size) return 0;
  for (const seed of [1, 2]) {
    let same = true;
    for (let offset = 0; offset < size && same; offset += PERIOD) {
      const piece = content.subarray(offset, Math.min(size, offset + PERIOD));
      same = piece.equals(periods[seed].subarray(0, piece.length));
    }
    if (same) return seed;
  }
  return 0;
}

function save(target, seed) {
  const child = spawn(driver, [target, String(size), String(seed)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(signal ?? `exit ${code}`)));
  const started = new Promise((resolve) => child.stdout.once('data', resolve));
  return { child, exited, started };
}

const folder = mkdtempSync(join(tmpdir(), 'oxapaint-kill-'));
const target = join(folder, 'picture.oxap');
let old = 1;
const outcomes = { old: 0, new: 0, damaged: 0 };
let strayTemporaries = 0;
try {
  // One whole save first: the old file, and how long a save takes here.
  const first = save(target, old);
  await first.started;
  const begun = performance.now();
  if ((await first.exited) !== 'exit 0' || heldSeed(target) !== old) throw new Error('the first save failed');
  const duration = performance.now() - begun;
  console.log(`a whole save of ${size / 1048576} MiB takes ${duration.toFixed(0)} ms; kills land in the first ${(duration * 1.1).toFixed(0)} ms`);
  for (let run = 0; run < runs; run += 1) {
    const next = old === 1 ? 2 : 1;
    const { child, exited, started } = save(target, next);
    await started;
    const delay = Math.random() * duration * 1.1;
    await new Promise((resolve) => setTimeout(resolve, delay));
    child.kill('SIGKILL');
    const exit = await exited;
    const held = heldSeed(target);
    const seen = held === old ? 'old' : held === next ? 'new' : 'damaged';
    outcomes[seen] += 1;
    if (seen === 'new') old = next;
    const temporaries = readdirSync(folder).filter((name) => name.startsWith('.tmp'));
    strayTemporaries += temporaries.length;
    for (const name of temporaries) rmSync(join(folder, name));  // so each run counts its own
    const how = exit === 'SIGKILL' ? `SIGKILL after ${delay.toFixed(0).padStart(4)} ms` : `finished before the kill (${exit})`;
    console.log(`run ${String(run + 1).padStart(2)}: ${how}, target holds the ${seen} file`);
  }
} finally {
  rmSync(folder, { recursive: true, force: true });
}
console.log(`${runs} kills of a ${size / 1048576} MiB parallel save: ${outcomes.old} old, ${outcomes.new} new, ${outcomes.damaged} damaged; ` +
  `${strayTemporaries} temporary files left by killed writers`);
process.exitCode = outcomes.damaged === 0 && strayTemporaries === 0 ? 0 : 1;
