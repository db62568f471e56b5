// Reading and writing 16, 64 and 256 MiB files between the page and the disk
// through the real program: the raw-byte path (read_image_file_bytes and
// write_image_file_bytes over the "oxa-file" scheme) and, for comparison,
// the Base64-in-JSON read_image_file. The baseline, measured in the same
// run, is Base64 encoding and decoding of the same bytes plus a plain file
// copy. Peak memory of the program and its web process is read from
// /proc (VmHWM, reset before each size). Needs a display (xvfb-run).
//   node bench/file-transfer-bench.mjs [MiB ...]
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { randomFillSync } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { children, command, peakMiB, resetPeak } from './process-memory.mjs';

const sizes = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (sizes.length === 0) sizes.push(16, 64, 256);
const MiB = 1024 * 1024;

const pageBody = (path, base64) => `
  const shell = window.__oxaShell;
  const post = async (route, body) => {
    const response = await fetch('oxa-file://localhost' + route, { method: 'POST', body,
      headers: { 'Content-Type': 'application/octet-stream' } });
    if (!response.ok) throw new Error(route + ': ' + response.status);
    return response;
  };
  const t0 = performance.now();
  const record = await shell.invoke('read_image_file_bytes', { path: ${JSON.stringify(path)} });
  const bytes = new Uint8Array(await (await post('/take/' + record.transfer)).arrayBuffer());
  const t1 = performance.now();
  const token = await (await post('/put', bytes)).text();
  await shell.invoke('write_image_file_bytes', { path: record.path, transfer: token });
  const t2 = performance.now();
  let base64Read = null;
  if (${base64}) {
    const s = performance.now();
    const answer = await shell.invoke('read_image_file', { path: record.path });
    base64Read = performance.now() - s;
    if (answer.data.length !== Math.ceil(bytes.length / 3) * 4) throw new Error('short Base64 answer');
  }
  return { readMs: t1 - t0, writeMs: t2 - t1, size: bytes.length, base64Read };
`;

const folder = mkdtempSync(join(tmpdir(), 'oxapaint-transfer-'));
const editor = await startEditor();
try {
  const program = children(process.pid).find((pid) => command(pid) === 'oxapaint');
  const webProcess = () => children(program).find((pid) => command(pid).startsWith('WebKitWebProces'));
  console.log('size      read       write      base64 read  baseline (b64 enc+dec + copy)  ratio r/w  peak program / web');
  for (const size of sizes) {
    const path = join(folder, `picture-${size}.png`);
    const bytes = Buffer.alloc(size * MiB);
    randomFillSync(bytes);
    Buffer.from('\x89PNG\r\n\x1a\n', 'latin1').copy(bytes);
    writeFileSync(path, bytes);

    let start = performance.now();
    const text = bytes.toString('base64');
    const decoded = Buffer.from(text, 'base64');
    copyFileSync(path, `${path}.copy`);
    const baseline = performance.now() - start;
    if (decoded.length !== bytes.length) throw new Error('baseline decode');
    rmSync(`${path}.copy`);

    const web = webProcess();
    resetPeak(program);
    resetPeak(web);
    const report = await editor.runJs(pageBody(path, size <= 64), 900_000);
    if (report.size !== bytes.length) throw new Error(`read ${report.size} bytes`);
    if (!readFileSync(path).equals(bytes)) throw new Error('the written file differs');
    const rate = (ms) => `${(size / (ms / 1000)).toFixed(0).padStart(5)} MiB/s`;
    console.log(`${String(size).padStart(3)} MiB  ${report.readMs.toFixed(0).padStart(5)} ms  ${report.writeMs.toFixed(0).padStart(5)} ms  ` +
      `${report.base64Read === null ? '      -    ' : `${report.base64Read.toFixed(0).padStart(6)} ms  `}  ${baseline.toFixed(0).padStart(6)} ms` +
      `                      ${(report.readMs / baseline).toFixed(2)} / ${(report.writeMs / baseline).toFixed(2)}` +
      `  ${peakMiB(program).toFixed(0)} / ${peakMiB(web).toFixed(0)} MiB  (${rate(report.readMs)} read, ${rate(report.writeMs)} write)`);
    rmSync(path);
  }
} finally {
  await editor.close();
  rmSync(folder, { recursive: true, force: true });
}
