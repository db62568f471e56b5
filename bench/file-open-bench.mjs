// Opening 4096² images and projects through the real program, against their
// references measured in the same run, interleaved, medians of --runs:
//   open PNG and open JPEG (MCP open_image with a path, timed at the client)
//   against PIL's decode of the same file (Image.open(...).load());
//   project open against a one-thread inflate of the same layer streams
//   (Python's zlib.decompress, one after another);
//   and the longest gap between animation frames in the page during each
//   open. Every opened layer is checked against the expected pixels.
// Needs a display (xvfb-run) and /usr/bin/python3 with PIL.
//   node bench/file-open-bench.mjs [--size 4096] [--runs 7] [--program build/oxapaint]
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import zlib from 'node:zlib';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { makeHome, programPath } from '../tests/e2e/harness/app.mjs';

const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const size = Number(option('size', 4096));
const runs = Number(option('runs', 7));
const program = path.resolve(option('program', programPath));
const PYTHON = '/usr/bin/python3';

// Photo-like RGB: smooth structure at five scales plus grain, deterministic.
function photoPixels(w, h, seed) {
  let s = seed >>> 0;
  const random = () => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return s / 4294967296; };
  const octaves = [[6, 0.45], [24, 0.25], [96, 0.15], [384, 0.1], [1536, 0.08]].map(([n, amplitude]) => {
    const grid = new Float32Array((n + 1) * (n + 1) * 3);
    for (let i = 0; i < grid.length; i++) grid[i] = random();
    return { n, amplitude, grid };
  });
  const out = new Uint8Array(w * h * 3);
  const row = new Float32Array(w * 3);
  for (let y = 0; y < h; y++) {
    row.fill(0);
    for (const { n, amplitude, grid } of octaves) {
      const fy = (y / h) * n;
      const iy = Math.floor(fy);
      let ty = fy - iy;
      ty = ty * ty * (3 - 2 * ty);
      for (let x = 0; x < w; x++) {
        const fx = (x / w) * n;
        const ix = Math.floor(fx);
        let tx = fx - ix;
        tx = tx * tx * (3 - 2 * tx);
        const a = (iy * (n + 1) + ix) * 3;
        const b = a + (n + 1) * 3;
        for (let c = 0; c < 3; c++) {
          const top = grid[a + c] * (1 - tx) + grid[a + 3 + c] * tx;
          const bottom = grid[b + c] * (1 - tx) + grid[b + 3 + c] * tx;
          row[x * 3 + c] += amplitude * (top * (1 - ty) + bottom * ty);
        }
      }
    }
    for (let i = 0; i < w * 3; i++) {
      const v = row[i] * 255 + (random() - 0.5) * 16;
      out[y * w * 3 + i] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
  }
  return out;
}

// Layer bytes as the editor holds them: premultiplied RGBA, bottom row first.
function layerOfRgb(rgb, w, h) {
  const out = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const s = (y * w + x) * 3;
      const d = ((h - 1 - y) * w + x) * 4;
      out[d] = rgb[s];
      out[d + 1] = rgb[s + 1];
      out[d + 2] = rgb[s + 2];
      out[d + 3] = 255;
    }
  }
  return out;
}

// A paint layer: soft translucent discs on transparency, premultiplied.
function paintLayer(w, h, seed) {
  const out = new Uint8Array(w * h * 4);
  let s = seed;
  const random = () => { s = (Math.imul(s, 1664525) + 1013904223) >>> 0; return s / 4294967296; };
  for (let k = 0; k < 40; k++) {
    const cx = random() * w, cy = random() * h, r = 40 + random() * w * 0.08;
    const colour = [random() * 255, random() * 255, random() * 255];
    const alpha = 0.3 + random() * 0.6;
    for (let y = Math.max(0, Math.floor(cy - r)); y < Math.min(h, cy + r); y++) {
      for (let x = Math.max(0, Math.floor(cx - r)); x < Math.min(w, cx + r); x++) {
        const d = Math.hypot(x - cx, y - cy) / r;
        if (d >= 1) continue;
        const a = alpha * (1 - d * d);
        const o = ((h - 1 - y) * w + x) * 4;
        const under = out[o + 3] / 255;
        const outA = a + under * (1 - a);
        for (let c = 0; c < 3; c++) out[o + c] = Math.round(colour[c] * a + out[o + c] * (1 - a));
        out[o + 3] = Math.round(outA * 255);
      }
    }
  }
  return out;
}

function projectFile(w, h, layers) {
  const streams = layers.map((layer) => zlib.deflateSync(layer.pixels));
  const header = {
    width: w, height: h, activeIndex: layers.length - 1,
    layers: layers.map((layer, i) => ({ name: layer.name, visible: true, opacity: 1, blendMode: 0, bytes: streams[i].length })),
  };
  const text = Buffer.from(JSON.stringify(header));
  const lead = Buffer.alloc(12);
  lead.write('OXAP0001', 0, 'latin1');
  lead.writeUInt32LE(text.length, 8);
  return { file: Buffer.concat([lead, text, ...streams]), streams };
}

const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A Python that stays up and times what it is asked, so that its start-up
// is not measured.
function startPython(folder) {
  const script = `
import sys, time, zlib
from PIL import Image
for line in sys.stdin:
    kind, name = line.split()
    t = time.perf_counter()
    if kind == 'pil':
        im = Image.open(name); im.load()
    else:
        with open(name, 'rb') as f:
            data = f.read()
        at = 0
        while at < len(data):
            n = int.from_bytes(data[at:at + 4], 'little')
            zlib.decompress(data[at + 4:at + 4 + n])
            at += 4 + n
    print((time.perf_counter() - t) * 1000, flush=True)
`;
  const child = spawn(PYTHON, ['-c', script], { cwd: folder, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(Number(line)));
  return {
    time: (kind, name) => new Promise((resolve) => { waiting.push(resolve); child.stdin.write(`${kind} ${name}\n`); }),
    close: () => child.stdin.end(),
  };
}

async function startProgram() {
  const { env, remove } = makeHome();
  const transport = new StdioClientTransport({ command: program, args: ['--mcp'], env, stderr: 'pipe' });
  const client = new Client({ name: 'file-open-bench', version: '1.0.0' });
  await client.connect(transport);
  const call = async (name, args, timeout = 600_000) => {
    const reply = await client.callTool({ name, arguments: args }, undefined, { timeout });
    const text = reply.content?.[0]?.text ?? '';
    if (reply.isError) throw new Error(`${name}: ${text}`);
    return text;
  };
  return {
    call,
    page: async (code) => JSON.parse(await call('run_js', { code })).result,
    close: async () => { await client.close(); remove(); },
  };
}

// The page watches its own frames: the longest gap between two animation
// frames from the start of watching to its end. A web view that has not
// drawn for a while gives no frames at all until it draws again, so the
// watch first draws until 300 ms of idling pass without a gap over 100 ms
// (or ten tries), and answers the last idle gap, the baseline.
const WATCH = `
  const watch = { last: performance.now(), longest: 0, on: true };
  const tick = () => {
    const now = performance.now();
    watch.longest = Math.max(watch.longest, now - watch.last);
    watch.last = now;
    if (watch.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  window.__frameWatch = watch;
  let idle = Infinity;
  for (let tries = 0; tries < 10 && idle > 100; tries++) {
    app.requestRender();
    watch.longest = 0;
    watch.last = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 300));
    idle = Math.max(watch.longest, performance.now() - watch.last);
  }
  watch.longest = 0;
  watch.last = performance.now();
  return idle;`;
const UNWATCH = `
  const watch = window.__frameWatch;
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  watch.on = false;
  return watch.longest;`;

// sha-256 of every layer's raw read-back, bottom first.
const LAYER_DIGESTS = `
  const out = [];
  for (const layer of app.layers) {
    const bytes = app.compositor.readPixels(layer.target);
    out.push([...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join(''));
  }
  return out;`;

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-open-bench-'));
let python = null;
let editor = null;
try {
  process.stdout.write(`preparing ${size}² photo-like files… `);
  const rgb = photoPixels(size, size, 7);
  fs.writeFileSync(path.join(folder, 'photo.rgb'), rgb);
  await new Promise((resolve, reject) => {
    const child = spawn(PYTHON, ['-c', `from PIL import Image
im = Image.frombytes('RGB', (${size}, ${size}), open('photo.rgb', 'rb').read())
im.save('photo.png'); im.save('photo.jpg', quality=90)
open('photo-jpg.rgba', 'wb').write(Image.open('photo.jpg').convert('RGBA').tobytes())`], { cwd: folder, stdio: 'inherit' });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`PIL exited with ${code}`))));
  });
  const photoLayer = layerOfRgb(rgb, size, size);
  const project = projectFile(size, size, [
    { name: 'Photo', pixels: photoLayer },
    { name: 'Paint', pixels: paintLayer(size, size, 3) },
    { name: 'Glaze', pixels: paintLayer(size, size, 5) },
  ]);
  fs.writeFileSync(path.join(folder, 'project.oxap'), project.file);
  // The same streams for Python, each after its u32 length.
  fs.writeFileSync(path.join(folder, 'project.streams'), Buffer.concat(project.streams.flatMap((stream) => {
    const length = Buffer.alloc(4);
    length.writeUInt32LE(stream.length);
    return [length, stream];
  })));
  // JPEG is checked against PIL's decode of the same file, within ±1.
  const jpegRgba = fs.readFileSync(path.join(folder, 'photo-jpg.rgba'));
  const sizes = ['photo.png', 'photo.jpg', 'project.oxap'].map((name) => `${name} ${(fs.statSync(path.join(folder, name)).size / 1048576).toFixed(1)} MiB`);
  console.log(sizes.join(', '));

  python = startPython(folder);
  editor = await startProgram();
  const cases = [
    { label: 'open PNG', file: 'photo.png', reference: ['pil', 'photo.png'], referenceLabel: "PIL's decode", expect: [digest(photoLayer)] },
    { label: 'open JPEG', file: 'photo.jpg', reference: ['pil', 'photo.jpg'], referenceLabel: "PIL's decode", jpeg: true },
    { label: 'project open', file: 'project.oxap', reference: ['inflate', 'project.streams'], referenceLabel: 'one-thread inflate', expect: project.streams.map((_, i) => digest(zlib.inflateSync(project.streams[i]))) },
  ];
  for (const entry of cases) Object.assign(entry, { times: [], references: [], gaps: [], idle: [] });
  // One untimed round first: workers start, shaders compile, the canvas
  // reaches the size; its frame gap is reported on its own.
  const firstGaps = {};
  for (let round = -1; round < runs; round++) {
    for (const entry of cases) {
      const reference = await python.time(...entry.reference);
      const idle = await editor.page(WATCH);
      const start = performance.now();
      await editor.call('open_image', { path: path.join(folder, entry.file) });
      const elapsed = performance.now() - start;
      const gap = await editor.page(UNWATCH);
      if (round < 0) {
        firstGaps[entry.label] = { gap, idle };
        continue;
      }
      entry.times.push(elapsed);
      entry.references.push(reference);
      entry.gaps.push(gap);
      entry.idle.push(idle);
    }
  }
  // The opened pixels are the expected ones.
  for (const entry of cases) {
    await editor.call('open_image', { path: path.join(folder, entry.file) });
    if (entry.jpeg) {
      const samples = await editor.page(`
        const bytes = app.compositor.readPixels(app.layers[0].target);
        // Every 97th pixel, as RGBA top row first, is enough to see a shift,
        // a turn or a channel mix-up.
        const w = app.compositor.width, h = app.compositor.height, out = [w, h];
        for (let i = 0; i < w * h; i += 97) {
          const o = ((h - 1 - ((i / w) | 0)) * w + (i % w)) * 4;
          out.push(bytes[o], bytes[o + 1], bytes[o + 2], bytes[o + 3]);
        }
        return out;`);
      if (samples[0] !== size || samples[1] !== size) throw new Error('the JPEG opened at the wrong size');
      const raw = samples.slice(2);
      let worstDifference = 0;
      for (let k = 0, i = 0; i < size * size; i += 97, k += 4) {
        for (let c = 0; c < 4; c++) worstDifference = Math.max(worstDifference, Math.abs(raw[k + c] - jpegRgba[i * 4 + c]));
      }
      if (worstDifference > 1) throw new Error(`the opened JPEG differs from PIL's decode by ${worstDifference}`);
    } else {
      const found = await editor.page(LAYER_DIGESTS);
      if (JSON.stringify(found) !== JSON.stringify(entry.expect)) throw new Error(`${entry.label}: the opened layers differ from the file`);
    }
  }
  console.log(`${path.relative(process.cwd(), program)}, ${size}², medians of ${runs} interleaved runs (client-side over MCP)`);
  for (const entry of cases) {
    const time = median(entry.times);
    const reference = median(entry.references);
    const ratio = time / reference;
    const gap = Math.max(...entry.gaps);
    const typicalGap = median(entry.gaps);
    console.log(`  ${entry.label.padEnd(13)} ${time.toFixed(0).padStart(5)} ms; ${entry.referenceLabel} ${reference.toFixed(0).padStart(4)} ms;` +
      ` ratio ${ratio.toFixed(2)} (target ≤ 1.5, ${ratio <= 1.5 ? 'met' : 'not met'});` +
      ` longest frame gap ${gap.toFixed(0)} ms, median over the opens ${typicalGap.toFixed(0)} ms` +
      ` (target ≤ 250, ${gap <= 250 ? 'met' : typicalGap <= 250 ? 'met in the median open only' : 'not met'}; idle before each open up to ${Math.max(...entry.idle).toFixed(0)} ms)`);
  }
  console.log('  the untimed first round (its PNG replaces the start-up document: a new canvas size, new workers):');
  for (const entry of cases) {
    const { gap, idle } = firstGaps[entry.label];
    console.log(`    ${entry.label.padEnd(13)} longest frame gap ${gap.toFixed(0)} ms (target ≤ 250, ${gap <= 250 ? 'met' : 'not met'}; idle before it ${idle.toFixed(0)} ms)`);
  }
} finally {
  python?.close();
  await editor?.close();
  fs.rmSync(folder, { recursive: true, force: true });
}
