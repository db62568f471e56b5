// The editor's processes and their memory, read from /proc, for the
// benchmarks that report peak memory.
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';

/** The ids of pid's child processes. */
export function children(pid) {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) found.push(Number(name));
    } catch { /* gone */ }
  }
  return found;
}

/** A process's command name, or "" once it is gone. */
export const command = (pid) => { try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; } };

/** A field of /proc/<pid>/status in KiB (VmRSS, VmHWM, ...), or NaN. */
export const statusKiB = (pid, key) => {
  try { return Number(new RegExp(`${key}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]); } catch { return NaN; }
};

/** The peak resident size (VmHWM) in MiB, or NaN. */
export const peakMiB = (pid) => statusKiB(pid, 'VmHWM') / 1024;

/** Resets the peak resident size to the current one. */
export const resetPeak = (pid) => { try { writeFileSync(`/proc/${pid}/clear_refs`, '5'); } catch { /* not permitted */ } };

/** The program started by this process and its web process. */
export function editorProcesses() {
  const program = children(process.pid).find((pid) => command(pid) === 'oxapaint');
  const web = children(program).find((pid) => command(pid).startsWith('WebKitWebProces'));
  return { program, web };
}
