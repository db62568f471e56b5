import test from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import {
  DAMAGED_MESSAGE, SIZE_MESSAGE, TOO_LARGE_MESSAGE, readProject, writeProject,
} from '../../web/src/files/project-file.js';

const MESSAGES = new Set([DAMAGED_MESSAGE, SIZE_MESSAGE, TOO_LARGE_MESSAGE]);

// A project file from a header object (`bytes` filled in from the streams
// unless given) and raw layer streams, assembled independently of the writer.
function assemble(header, streams, { headerText = null, tail = [] } = {}) {
  const text = Buffer.from(headerText ?? JSON.stringify(header), 'utf8');
  const lead = Buffer.alloc(12);
  lead.write('OXAP0001', 0, 'latin1');
  lead.writeUInt32LE(text.length, 8);
  return new Uint8Array(Buffer.concat([lead, text, ...streams.map((s) => Buffer.from(s)), Buffer.from(tail)]));
}

function layerEntry(bytes, extra = {}) {
  return { name: 'L', visible: true, opacity: 1, blendMode: 0, bytes, ...extra };
}

// A valid 2 × 1 project of one layer, with its header and stream exposed
// so cases can change one thing.
function validParts() {
  const pixels = Buffer.from([1, 2, 3, 4, 5, 6, 7, 8]);
  const stream = zlib.deflateSync(pixels);
  const header = { width: 2, height: 1, activeIndex: 0, layers: [layerEntry(stream.length)] };
  return { pixels, stream, header };
}

function withHeader(change) {
  const { stream, header } = validParts();
  change(header, stream);
  return assemble(header, [stream]);
}

function withLayer(change) {
  return withHeader((header) => { Object.assign(header.layers[0], change); });
}

function withStream(stream) {
  const { header } = validParts();
  header.layers[0].bytes = stream.length;
  return assemble(header, [stream]);
}

function withHeaderLength(length) {
  const file = Buffer.from(assemble(validParts().header, [validParts().stream]));
  file.writeUInt32LE(length, 8);
  return new Uint8Array(file);
}

function paddedHeader(n) {
  // A header text of exactly n bytes: the valid JSON followed by spaces.
  const { header, stream } = validParts();
  const json = JSON.stringify(header);
  return assemble(header, [stream], { headerText: json + ' '.repeat(n - json.length) });
}

const valid = () => assemble(validParts().header, [validParts().stream]);
const mutateByte = (bytes, index, value) => { const copy = bytes.slice(); copy[index] = value; return copy; };

test('readProject refuses each malformed file with its message', async () => {
  const { stream } = validParts();
  const badAdler = Buffer.from(stream);
  badAdler[badAdler.length - 1] ^= 1;
  const manyLayers = Array.from({ length: 1025 }, () => null);
  const cases = [
    ['magic one byte higher', mutateByte(valid(), 7, 0x32), DAMAGED_MESSAGE],
    ['magic one byte lower', mutateByte(valid(), 0, 0x4e), DAMAGED_MESSAGE],
    ['11 bytes', valid().subarray(0, 11), DAMAGED_MESSAGE],
    ['header length 0', withHeaderLength(0), DAMAGED_MESSAGE],
    ['header length 1,048,577', withHeaderLength(1048577), DAMAGED_MESSAGE],
    ['file ends after the header', withHeader((h) => { h.layers[0].bytes = 1; }).subarray(0, 12 + JSON.stringify({ ...validParts().header, layers: [layerEntry(1)] }).length), DAMAGED_MESSAGE],
    ['header is not JSON', assemble(null, [stream], { headerText: '{"width":' }), DAMAGED_MESSAGE],
    ['header is null', assemble(null, [stream], { headerText: 'null' }), DAMAGED_MESSAGE],
    ['header is an array', assemble(null, [stream], { headerText: '[1]' }), DAMAGED_MESSAGE],
    ['active index equals the layer count', withHeader((h) => { h.activeIndex = 1; }), DAMAGED_MESSAGE],
    ['active index 0.5', withHeader((h) => { h.activeIndex = 0.5; }), DAMAGED_MESSAGE],
    ['no layers', withHeader((h) => { h.layers = []; }), DAMAGED_MESSAGE],
    ['width 0', withHeader((h) => { h.width = 0; }), SIZE_MESSAGE],
    ['width as text', withHeader((h) => { h.width = '2'; }), SIZE_MESSAGE],
    ['width 100.5', withHeader((h) => { h.width = 100.5; }), SIZE_MESSAGE],
    ['width missing', withHeader((h) => { delete h.width; }), SIZE_MESSAGE],
    ['8192 × 8192 with three layers', withHeader((h) => {
      h.width = 8192; h.height = 8192; h.layers = [h.layers[0], h.layers[0], h.layers[0]];
    }), SIZE_MESSAGE],
    ['1025 malformed layers', withHeader((h) => { h.layers = manyLayers; }), SIZE_MESSAGE],
    ['blend mode 12', withLayer({ blendMode: 12 }), DAMAGED_MESSAGE],
    ['blend mode -1', withLayer({ blendMode: -1 }), DAMAGED_MESSAGE],
    ['opacity 1.0001', withLayer({ opacity: 1.0001 }), DAMAGED_MESSAGE],
    ['opacity as text', withLayer({ opacity: '1' }), DAMAGED_MESSAGE],
    ['visible as 1', withLayer({ visible: 1 }), DAMAGED_MESSAGE],
    ['name missing', withLayer({ name: undefined }), DAMAGED_MESSAGE],
    ['a null entry', withHeader((h) => { h.layers = [null]; }), DAMAGED_MESSAGE],
    ['bytes 0', withLayer({ bytes: 0 }), DAMAGED_MESSAGE],
    ['bytes past the end', withLayer({ bytes: stream.length + 1 }), DAMAGED_MESSAGE],
    ['a trailing byte after the last stream', assemble(validParts().header, [stream], { tail: [0] }), DAMAGED_MESSAGE],
    ['inflates to one byte more', withStream(zlib.deflateSync(Buffer.alloc(9, 1))), DAMAGED_MESSAGE],
    ['inflates to one byte fewer', withStream(zlib.deflateSync(Buffer.alloc(7, 1))), DAMAGED_MESSAGE],
    ['a bad Adler-32', withStream(badAdler), DAMAGED_MESSAGE],
    ['a cut stream', withStream(stream.subarray(0, stream.length - 2)), DAMAGED_MESSAGE],
    ['bytes after the zlib stream inside its range', withStream(Buffer.concat([stream, Buffer.from([0, 0])])), DAMAGED_MESSAGE],
    ['not a zlib stream', withStream(Buffer.from([1, 2, 3, 4])), DAMAGED_MESSAGE],
  ];
  for (const [label, bytes, message] of cases) {
    await assert.rejects(readProject(bytes), { message }, label);
  }
});

test('readProject accepts the limits and ignores unknown keys', async () => {
  const cases = [
    ['header of exactly 1,048,576 bytes', paddedHeader(1048576)],
    ['opacity 0 and unknown keys at both levels', withHeader((h) => {
      h.extra = { any: 1 }; Object.assign(h.layers[0], { opacity: 0, note: 'x' });
    })],
    ['opacity 1', withLayer({ opacity: 1 })],
  ];
  for (const [label, bytes] of cases) {
    const project = await readProject(bytes);
    assert.deepEqual([...project.layers[0].pixels], [1, 2, 3, 4, 5, 6, 7, 8], label);
  }
  // A Blob (a file read from disk) reads the same as the bytes.
  const fromBlob = await readProject(new Blob([valid()]));
  assert.deepEqual([...fromBlob.layers[0].pixels], [1, 2, 3, 4, 5, 6, 7, 8]);
});

test('a stream that inflates far past its layer is stopped without holding its output', async () => {
  // 256 MiB of zeros claims to be a 1 × 1 layer.
  const bomb = zlib.deflateSync(Buffer.alloc(256 * 1024 * 1024), { level: 9 });
  const file = withStream(bomb);
  const before = process.memoryUsage().rss;
  await assert.rejects(readProject(file), { message: DAMAGED_MESSAGE });
  assert.ok(process.memoryUsage().rss - before < 96 * 1024 * 1024, 'the bomb was not inflated whole');
});

// A fake editor: each layer's target carries its read-back bytes.
function fakeApp(width, height, layers, activeIndex) {
  return {
    activeIndex,
    layers: layers.map((layer) => ({ ...layer, target: { bytes: layer.pixels } })),
    compositor: {
      width, height,
      renderer: { capabilities: { maxTextureSize: 8192 } },
      readPixels: (target) => target.bytes.slice(),
    },
  };
}

// The 1 × 1 project below, byte for byte: magic, length 117, the header
// text, then zlib of the pixel (10, 20, 30, 40).
const GOLDEN_HEADER = '{"width":1,"height":1,"activeIndex":0,"layers":[{"name":"Ä","visible":true,"opacity":0.5,"blendMode":3,"bytes":12}]}';
const GOLDEN_STREAM = [0x78, 0x9c, 0xe3, 0x12, 0x91, 0xd3, 0x00, 0x00, 0x00, 0xcc, 0x00, 0x65];

test('the 1 × 1 golden file reads, and the writer produces its header and layout', async () => {
  const golden = new Uint8Array([
    ...Buffer.from('OXAP0001', 'latin1'), 117, 0, 0, 0, ...Buffer.from(GOLDEN_HEADER, 'utf8'), ...GOLDEN_STREAM,
  ]);
  assert.deepEqual(await readProject(golden), {
    width: 1, height: 1, activeIndex: 0,
    layers: [{ name: 'Ä', visible: true, opacity: 0.5, blendMode: 3, pixels: new Uint8Array([10, 20, 30, 40]) }],
  });

  const app = fakeApp(1, 1, [{ name: 'Ä', visible: true, opacity: 0.5, blendMode: 3, pixels: new Uint8Array([10, 20, 30, 40]) }], 0);
  // A fixed compressor gives the golden stream, so the file is exact.
  const blob = await writeProject(app, { compress: async () => [new Uint8Array(GOLDEN_STREAM)] });
  assert.equal(blob.type, 'application/octet-stream');
  assert.deepEqual(new Uint8Array(await blob.arrayBuffer()), golden);
});

test('three 5 × 3 layers round-trip with every property and exact pixels', async () => {
  let seed = 7;
  const random = () => { seed = (seed * 1103515245 + 12345) >>> 0; return seed >>> 24; };
  const premultiplied = () => {
    const bytes = new Uint8Array(5 * 3 * 4);
    for (let i = 0; i < bytes.length; i += 4) {
      const a = random();
      for (let c = 0; c < 3; c++) bytes[i + c] = Math.floor((random() * a) / 255);
      bytes[i + 3] = a;
    }
    return bytes;
  };
  const layers = [
    { name: 'Background', visible: true, opacity: 1, blendMode: 0, pixels: premultiplied() },
    { name: 'hidden "quoted" ✓', visible: false, opacity: 0.35, blendMode: 7, pixels: premultiplied() },
    { name: '', visible: true, opacity: 0, blendMode: 11, pixels: premultiplied() },
  ];
  const blob = await writeProject(fakeApp(5, 3, layers, 1));
  const project = await readProject(blob);
  assert.equal(project.width, 5);
  assert.equal(project.height, 3);
  assert.equal(project.activeIndex, 1);
  assert.deepEqual(project.layers, layers);

  // Every blend mode survives.
  for (let mode = 0; mode < 12; mode++) {
    const one = [{ name: `m${mode}`, visible: true, opacity: 1, blendMode: mode, pixels: premultiplied() }];
    const back = await readProject(await writeProject(fakeApp(5, 3, one, 0)));
    assert.equal(back.layers[0].blendMode, mode);
  }
});

test('the writer refuses what the reader would refuse, before compressing anything', async () => {
  const layer = (extra) => ({ name: 'L', visible: true, opacity: 1, blendMode: 0, pixels: new Uint8Array(4), ...extra });
  const cases = [
    ['active index -1', fakeApp(1, 1, [layer({})], -1), /no layer is active/],
    ['opacity NaN', fakeApp(1, 1, [layer({ opacity: NaN })], 0), /layer 1 has an opacity outside 0 to 1/],
    ['blend mode 12', fakeApp(1, 1, [layer({}), layer({ blendMode: 12 })], 0), /layer 2 has an unknown blend mode/],
    ['no layers', fakeApp(1, 1, [], 0), new RegExp(SIZE_MESSAGE.replace(/\./g, '\\.'))],
    ['8192 × 8192 with three layers', fakeApp(8192, 8192, [layer({}), layer({}), layer({})], 0), /exceeds the supported/],
  ];
  for (const [label, app, message] of cases) {
    let compressed = false;
    await assert.rejects(writeProject(app, { compress: async (p) => { compressed = true; return p; } }), { message }, label);
    assert.equal(compressed, false, label);
  }
});

test('the writer gives the too-large message after compression', async () => {
  const longName = 'n'.repeat(1048576);
  const app = fakeApp(1, 1, [{ name: longName, visible: true, opacity: 1, blendMode: 0, pixels: new Uint8Array(4) }], 0);
  await assert.rejects(writeProject(app), { message: TOO_LARGE_MESSAGE });
  const huge = fakeApp(1, 1, [{ name: 'L', visible: true, opacity: 1, blendMode: 0, pixels: new Uint8Array(4) }], 0);
  await assert.rejects(
    writeProject(huge, { compress: async () => [{ byteLength: 314572800 }] }),
    { message: TOO_LARGE_MESSAGE },
  );
});

test('mutated valid projects give only the three messages, never hang, and stay in bounded memory', async () => {
  let seed = 12345;
  const random = (n) => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return seed % n; };
  const layers = [0, 1].map((i) => ({
    name: `Layer ${i}`, visible: i === 0, opacity: 0.5, blendMode: i, pixels: new Uint8Array(4 * 3 * 4).map((_, k) => (k * 7 + i) & 255),
  }));
  const base = new Uint8Array(await (await writeProject(fakeApp(4, 3, layers, 1))).arrayBuffer());
  const before = process.memoryUsage().rss;
  let accepted = 0;
  for (let round = 0; round < 3000; round++) {
    let bytes = base.slice();
    const kind = random(4);
    if (kind === 0) {
      for (let k = 1 + random(4); k > 0; k--) bytes[random(bytes.length)] = random(256);
    } else if (kind === 1) {
      bytes = bytes.subarray(0, random(bytes.length));
    } else if (kind === 2) {
      const at = random(bytes.length);
      bytes = new Uint8Array([...bytes.subarray(0, at), random(256), ...bytes.subarray(at)]);
    } else {
      // A digit of the header changed: sizes, counts and lengths move.
      const digits = [];
      for (let i = 12; i < 12 + bytes[8]; i++) if (bytes[i] >= 0x30 && bytes[i] <= 0x39) digits.push(i);
      bytes[digits[random(digits.length)]] = 0x30 + random(10);
    }
    let timer;
    const outcome = await Promise.race([
      readProject(bytes).then(() => 'ok', (error) => error.message),
      new Promise((resolve) => { timer = setTimeout(() => resolve('hang'), 5000); }),
    ]);
    clearTimeout(timer);
    if (outcome === 'ok') accepted += 1;
    else assert.ok(MESSAGES.has(outcome), `round ${round}: ${outcome}`);
  }
  assert.ok(accepted < 3000, 'some mutations were refused');
  assert.ok(process.memoryUsage().rss - before < 600 * 1024 * 1024, 'memory stayed bounded');
});
