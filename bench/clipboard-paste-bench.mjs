// Pasting a big image from the X clipboard through the real editor: an
// 8000 × 8000 LZW TIFF (flat shapes, about 2 MB) that xclip owns, pasted
// with the clipboard command (source "system") onto a painted 1024 × 704
// canvas, so it lands cropped without the size question. Per round:
//   paste           from the call to its answer
//   get_state       the answer time of a get_state sent 1 s into the paste
//   longest gap     between the page's 10 ms timer ticks during the paste
//                   (how long the page's thread was held at once)
//   peak memory     of the program and of its web process (VmHWM, reset
//                   through clear_refs before the paste)
//   after           their resident memory 5 s and 15 s after the paste,
//                   against what they held before it, and when the pasted
//                   image's pixels were collected in the page
// The X clipboard is one per display: run it on a display of its own.
//   xvfb-run -a node bench/clipboard-paste-bench.mjs [--rounds 3]
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { editorProcesses, resetPeak, statusKiB } from './process-memory.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const rounds = arg('rounds', 3);
const SIDE = 8000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const MiB = (kib) => kib / 1024;

const folder = mkdtempSync(join(tmpdir(), 'oxapaint-paste-bench-'));
const tiff = join(folder, 'big.tif');
// A palette image, as LZW keeps flat shapes small only one byte a pixel.
const made = spawnSync('/usr/bin/python3', ['-c', `import random, sys
from PIL import Image, ImageDraw
random.seed(7)
side = ${SIDE}
im = Image.new('P', (side, side), 0)
im.putpalette([v for i in range(256) for v in ((255, 255, 255) if i == 0 else
    (random.randrange(256), random.randrange(256), random.randrange(256)))])
draw = ImageDraw.Draw(im)
for _ in range(300):
    x, y = random.randrange(side), random.randrange(side)
    w, h = random.randrange(40, 1600), random.randrange(40, 1600)
    (draw.ellipse if random.random() < 0.5 else draw.rectangle)([x, y, x + w, y + h], fill=random.randrange(1, 256))
im.save(sys.argv[1], compression='tiff_lzw')
print(','.join(str(v) for v in im.convert('RGBA').getpixel((500, 400))))`, tiff], { encoding: 'utf8' });
if (made.status !== 0) throw new Error(made.stderr);
const expectedPixel = made.stdout.trim().split(',').map(Number);
console.log(`clipboard paste of an ${SIDE} × ${SIDE} LZW TIFF (${(statSync(tiff).size / 1e6).toFixed(2)} MB), ${rounds} rounds`);

const owner = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/tiff', '-i', tiff], { stdio: 'ignore' });
await sleep(500);

const editor = await startEditor();
const { client } = editor;
const tool = async (name, args) => {
  const reply = await client.callTool({ name, arguments: args }, undefined, { timeout: 240_000 });
  if (reply.isError) throw new Error(`${name}: ${reply.content?.[0]?.text}`);
  return JSON.parse(reply.content[0].text);
};

try {
  const { program, web } = editorProcesses();
  const results = [];
  for (let round = 1; round <= rounds; round++) {
    // A painted canvas, so the paste goes cropped without asking; the
    // timer records its longest gap from now on.
    await editor.runJs(`app.newDocument(1024, 704, { background: 'white' });
      app.clipboard = null;
      app.brushEngine.fillRect(app.activeLayer(), 0, 0, 1, 1, { r: 1, g: 0, b: 0, a: 1 });
      // When the pasted image's pixels are collected: nothing may hold them
      // once the paste has ended.
      window.__collected = null;
      window.__registry ??= new FinalizationRegistry(() => { window.__collected = performance.now(); });
      window.__readClip ??= app.systemClipboard.read;
      app.systemClipboard.read = async () => {
        const clip = await window.__readClip();
        if (clip?.straight) window.__registry.register(clip.straight.buffer, 'pixels');
        return clip;
      };
      window.__gap = { last: performance.now(), longest: 0 };
      clearInterval(window.__gapTimer);
      window.__gapTimer = setInterval(() => {
        const now = performance.now();
        window.__gap.longest = Math.max(window.__gap.longest, now - window.__gap.last);
        window.__gap.last = now;
      }, 10);
      return true;`);
    await sleep(1000);
    const before = { program: statusKiB(program, 'VmRSS'), web: statusKiB(web, 'VmRSS') };
    resetPeak(program);
    resetPeak(web);
    await editor.runJs(`window.__gap.longest = 0; window.__gap.last = performance.now(); return true;`);

    const start = performance.now();
    const pasting = tool('clipboard', { action: 'paste', source: 'system' }).then((value) => ({ value, ms: performance.now() - start }));
    await sleep(1000);
    const asked = performance.now();
    const state = tool('get_state', {}).then(() => performance.now() - asked);
    const pasted = await pasting;
    const stateMs = await state;
    const peak = { program: statusKiB(program, 'VmHWM'), web: statusKiB(web, 'VmHWM') };
    const check = await editor.runJs(`clearInterval(window.__gapTimer);
      window.__pasted = performance.now();
      const s = app.selection;
      const pixel = Array.from(app.compositor.readRegionStraight(app.layers.at(-1).target, 500, 400, 1, 1));
      return { longest: window.__gap.longest, layers: app.layers.length, selection: s && [s.x, s.y, s.w, s.h], pixel };`);
    await sleep(5000);
    const after = { program: statusKiB(program, 'VmRSS'), web: statusKiB(web, 'VmRSS') };
    await sleep(10000);
    const later = { program: statusKiB(program, 'VmRSS'), web: statusKiB(web, 'VmRSS') };
    const collected = await editor.runJs(`return window.__collected === null ? null : window.__collected - window.__pasted;`);
    const ok = pasted.value.pasted && check.layers === 2 && check.pixel.join() === expectedPixel.join();
    if (!ok) throw new Error(`the paste did not land as expected: ${JSON.stringify({ pasted: pasted.value, check, expectedPixel })}`);
    results.push({ paste: pasted.ms, state: stateMs, gap: check.longest, peak, before, after, later, collected });
    console.log(`  round ${round}: paste ${pasted.ms.toFixed(0)} ms, get_state sent 1 s in answered after ${stateMs.toFixed(0)} ms, ` +
      `longest page gap ${check.longest.toFixed(0)} ms, peak program ${MiB(peak.program).toFixed(0)} MiB / web ${MiB(peak.web).toFixed(0)} MiB, ` +
      `5 s after: program ${MiB(after.program).toFixed(0)} MiB / web ${MiB(after.web).toFixed(0)} MiB, ` +
      `15 s after: ${MiB(later.program).toFixed(0)} / ${MiB(later.web).toFixed(0)} MiB ` +
      `(before: ${MiB(before.program).toFixed(0)} / ${MiB(before.web).toFixed(0)} MiB), pixels collected ` +
      `${collected === null ? 'not within 15 s' : `${Math.max(0, collected).toFixed(0)} ms after the paste`}`);
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const pick = (f) => median(results.map(f));
  console.log(`  median: paste ${pick((r) => r.paste).toFixed(0)} ms, get_state ${pick((r) => r.state).toFixed(0)} ms, ` +
    `longest page gap ${pick((r) => r.gap).toFixed(0)} ms, peak program ${MiB(pick((r) => r.peak.program)).toFixed(0)} MiB / ` +
    `web ${MiB(pick((r) => r.peak.web)).toFixed(0)} MiB, kept 5 s after: program ` +
    `+${MiB(pick((r) => r.after.program - r.before.program)).toFixed(0)} MiB / web +${MiB(pick((r) => r.after.web - r.before.web)).toFixed(0)} MiB, ` +
    `15 s after: +${MiB(pick((r) => r.later.program - r.before.program)).toFixed(0)} / ` +
    `+${MiB(pick((r) => r.later.web - r.before.web)).toFixed(0)} MiB`);
} finally {
  await editor.close();
  owner.kill();
  rmSync(folder, { recursive: true, force: true });
}
