// Draws the product icon and writes every size the program ships:
//   node tools/make-icons.mjs
// The outputs are committed; run this again only when the artwork changes.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Coverage of the artwork at a point of the unit square, as straight RGBA 0..1.
function shade(u, v) {
  const layers = [];
  // Rounded square tile.
  const r = 0.2;
  const dx = Math.max(Math.abs(u - 0.5) - (0.5 - r - 0.02), 0);
  const dy = Math.max(Math.abs(v - 0.5) - (0.5 - r - 0.02), 0);
  if (Math.hypot(dx, dy) <= r) {
    const t = (u + v) / 2;
    layers.push([0.12 + 0.1 * t, 0.14 + 0.12 * t, 0.32 + 0.25 * t, 1]);
  }
  // Three overlapping paint discs.
  const discs = [
    [0.38, 0.4, 0.2, [0.95, 0.33, 0.3]],
    [0.62, 0.4, 0.2, [0.98, 0.78, 0.25]],
    [0.5, 0.62, 0.2, [0.3, 0.75, 0.95]],
  ];
  for (const [cx, cy, cr, rgb] of discs) {
    if (Math.hypot(u - cx, v - cy) <= cr) layers.push([...rgb, 0.85]);
  }
  let out = [0, 0, 0, 0];
  for (const [lr, lg, lb, la] of layers) {
    const a = la + out[3] * (1 - la);
    if (a === 0) continue;
    out = [
      (lr * la + out[0] * out[3] * (1 - la)) / a,
      (lg * la + out[1] * out[3] * (1 - la)) / a,
      (lb * la + out[2] * out[3] * (1 - la)) / a,
      a,
    ];
  }
  return out;
}

function render(size) {
  const samples = 4;
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let acc = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const c = shade((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size);
          acc = [acc[0] + c[0] * c[3], acc[1] + c[1] * c[3], acc[2] + c[2] * c[3], acc[3] + c[3]];
        }
      }
      const n = samples * samples;
      const a = acc[3] / n;
      const i = (y * size + x) * 4;
      rgba[i] = a ? Math.round((acc[0] / acc[3]) * 255) : 0;
      rgba[i + 1] = a ? Math.round((acc[1] / acc[3]) * 255) : 0;
      rgba[i + 2] = a ? Math.round((acc[2] / acc[3]) * 255) : 0;
      rgba[i + 3] = Math.round(a * 255);
    }
  }
  return rgba;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
function ico(images) {
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, data }, i) => {
    const e = 6 + 16 * i;
    header[e] = size;
    header[e + 1] = size;
    header.writeUInt16LE(1, e + 4);
    header.writeUInt16LE(32, e + 6);
    header.writeUInt32LE(data.length, e + 8);
    header.writeUInt32LE(offset, e + 12);
    offset += data.length;
  });
  return Buffer.concat([header, ...images.map((image) => image.data)]);
}

const write = (relative, bytes) => {
  const file = path.join(root, relative);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
};

const pngOf = (size) => png(size, render(size));
write('resources/icons/32x32.png', pngOf(32));
write('resources/icons/128x128.png', pngOf(128));
write('resources/icons/128x128@2x.png', pngOf(256));
write('resources/icons/icon.ico', ico([16, 32, 48, 256].map((size) => ({ size: size & 255, data: pngOf(size) }))));
write('resources/icons/window-icon-32.rgba', render(32));
write('web/public/favicon.ico', ico([16, 32, 48].map((size) => ({ size, data: pngOf(size) }))));
write('web/public/icons/oxa-paint.png', pngOf(96));
write('resources/icons/oxapaint.svg', fs.readFileSync(path.join(root, 'tools/icon.svg')));
