import test from 'node:test';
import assert from 'node:assert/strict';
import { straightTopDown } from '../../web/src/files/straight-image.js';
import { nativeFileInfo, suggestedSaveName } from '../../web/src/files/file-names.js';
import { exrDataWindowSize, imageSizeProblem } from '../../web/src/files/image-size.js';
import { createOpenFilesBridge } from '../../web/src/files/open-files-bridge.js';
import { installFakeCore } from './support/fake-core-xhr.mjs';

installFakeCore();
const { createDocumentFiles } = await import('../../web/src/files/document-files.js');

test('un-premultiplying rounds halves to even, keeps zero alpha black and flips the rows', () => {
  // Two rows of one pixel each, bottom row first.
  const raw = new Uint8Array([100, 50, 0, 200, 9, 9, 9, 0]);
  assert.deepEqual([...straightTopDown(raw, 1, 2)], [0, 0, 0, 0, 128, 64, 0, 200]);
  assert.deepEqual([...straightTopDown(new Uint8Array([3, 2, 1, 1, 7, 8, 9, 255]), 2, 1)], [255, 255, 255, 1, 7, 8, 9, 255]);
});

test('save names and targets follow the extension', () => {
  const names = [['photo.JPEG', 'png', 'photo.png'], ['Untitled', 'png', 'Untitled.png'], ['a.txt', 'png', 'a.txt.png'],
    ['picture.oxap', 'png', 'picture.png'], ['scan.exr', 'oxap', 'scan.oxap'], ['a.png.webp', 'oxap', 'a.png.oxap']];
  for (const [name, format, expected] of names) assert.equal(suggestedSaveName(name, format), expected, name);
  const file = (name, nativePath) => ({ name, nativePath });
  const targets = [
    [file('Photo.JPEG', '/p/Photo.JPEG'), { path: '/p/Photo.JPEG', name: 'Photo.JPEG', format: 'jpg' }],
    [file('a.oxap', '/p/a.oxap'), { path: '/p/a.oxap', name: 'a.oxap', format: 'oxap' }],
    [file('hdr.exr', '/p/hdr.exr'), null],
    [file('dropped.png', undefined), null],
    [file('x.png.txt', '/p/x.png.txt'), null],
  ];
  for (const [input, expected] of targets) assert.deepEqual(nativeFileInfo(input), expected, input.name);
});

// An OpenEXR header holding only the attributes given, enough for the size check.
function exrHeader(attributes) {
  const parts = [Buffer.from([0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0])];
  for (const [name, type, value] of attributes) {
    const size = Buffer.alloc(4);
    size.writeInt32LE(value.length);
    parts.push(Buffer.from(`${name}\0${type}\0`, 'latin1'), size, value);
  }
  parts.push(Buffer.from([0]));
  return new Uint8Array(Buffer.concat(parts));
}
const box = (...values) => { const b = Buffer.alloc(16); values.forEach((v, i) => b.writeInt32LE(v, i * 4)); return b; };

test('the OpenEXR size is read from the data window before decoding, and large images are refused', () => {
  const header = exrHeader([['channels', 'chlist', Buffer.from('B\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\0', 'latin1')],
    ['dataWindow', 'box2i', box(-2, 10, 16381, 10009)]]);
  assert.deepEqual(exrDataWindowSize(header), { width: 16384, height: 10000 });
  assert.equal(exrDataWindowSize(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9])), null);
  assert.equal(exrDataWindowSize(header.subarray(0, 40)), null);

  const cases = [[8192, 8192, 16384, false], [8193, 1, 16384, true], [1, 8193, 16384, true], [4096, 4096, 4096, false],
    [4097, 16, 4096, true], [16384, 10000, 16384, true], [0, 5, 8192, true]];
  for (const [w, h, largest, refused] of cases) {
    assert.equal(imageSizeProblem(w, h, largest) !== null, refused, `${w} × ${h}`);
  }
  assert.equal(imageSizeProblem(16384, 10000), 'The image is 16384 × 10000 pixels; the editor opens images of up to 8192 pixels on a side and 64 megapixels.');
});

test('the bridge hands batches over one at a time, asks once more for events during a drain, and survives failures', async () => {
  const queue = [[['/a.png']], [['/bad.png'], ['/c.png']], []];
  const handled = [];
  const errors = [];
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  let takes = 0;
  let listener = null;
  let dropHandler = null;
  const bridge = createOpenFilesBridge({
    openPaths: async (batch) => {
      if (batch[0] === '/a.png') await gate;
      if (batch[0] === '/bad.png') throw new Error('bad');
      handled.push(batch[0]);
    },
    reportError: (error) => errors.push(error.message),
  }, {
    listen: async (name, handler) => { assert.equal(name, 'oxa-open-files'); listener = handler; },
    onDragDropEvent: async (handler) => { dropHandler = handler; },
    takeOpenFiles: async () => { takes += 1; return queue.shift() ?? []; },
  });
  const installed = bridge.install();
  await new Promise((resolve) => setTimeout(resolve, 10));
  // Two events while the first batch is still being opened.
  listener({ payload: null });
  listener({ payload: null });
  dropHandler({ payload: { type: 'over', paths: ['/ignored.png'] } });
  dropHandler({ payload: { type: 'drop', paths: ['/dropped.png'] } });
  release();
  await installed;
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(takes, 2, 'one more pass, not two');
  assert.deepEqual(handled, ['/a.png', '/dropped.png', '/c.png']);
  assert.deepEqual(errors, ['bad']);
});

// A document-files instance over a fake editor.
function fakeEditor({ dirty = false, discard = true, choose = null } = {}) {
  const log = [];
  const layer = (name, extra = {}) => ({ name, visible: true, opacity: 1, blendMode: 0, target: { width: 2, height: 2 }, dispose() {}, ...extra });
  const app = {
    layers: [layer('Image')],
    activeIndex: 0,
    documentSession: { file: { path: '/p/photo.png', name: 'photo.png', format: 'png' }, name: 'photo.png' },
    compositor: { width: 2, height: 2, composite: () => ({ width: 2, height: 2 }), readPixels: () => new Uint8Array(16) },
    history: { dirty, checkpoint: () => 'cp', markSaved: (c) => log.push(`saved ${c}`), markDirty() {} },
    toast: (text) => log.push(`toast ${text}`),
    requestRender() {},
    newDocument(w, h) { app.layers = [layer('Background')]; app.documentSession = { file: null, name: 'Untitled' }; log.push(`new ${w}×${h}`); },
  };
  let dialogs = 0;
  const files = createDocumentFiles(app, {
    native: {
      chooseImageFile: async (name, format) => { dialogs += 1; log.push(`choose ${name} ${format}`); await null; return choose; },
      writeImageFile: async (path) => log.push(`write ${path}`),
    },
    Layer: class {},
    setTitle: (text) => log.push(`title ${text}`),
    askDiscard: async () => { log.push('ask'); return discard; },
    decode: async () => ({ kind: 'raster', width: 3, height: 4 }),
    draw: () => log.push('draw'),
    exportImage: async (image, target) => log.push(`export ${target.format} ${target.path}`),
    writeProject: async () => new Blob([new Uint8Array([1])]),
  });
  return { app, files, log, layer, dialogs: () => dialogs };
}

test('Save writes a plain image back silently; a changed document asks for a project; Export keeps the session', async () => {
  const plain = fakeEditor();
  await plain.files.saveDocument();
  assert.deepEqual(plain.log, ['export png /p/photo.png', 'saved cp', 'title photo.png — Oxa Paint', 'toast Saved photo.png']);

  const layered = fakeEditor({ choose: { path: '/p/photo.oxap', name: 'photo.oxap', format: 'oxap' } });
  layered.app.layers.push(layered.layer('Layer 2'));
  await layered.files.saveDocument();
  assert.deepEqual(layered.log, ['choose photo.oxap oxap', 'write /p/photo.oxap', 'saved cp', 'title photo.oxap — Oxa Paint', 'toast Saved photo.oxap']);
  assert.deepEqual(layered.app.documentSession.file, { path: '/p/photo.oxap', name: 'photo.oxap', format: 'oxap' });

  const exported = fakeEditor({ choose: { path: '/p/photo.webp', name: 'photo.webp', format: 'webp' } });
  const before = { ...exported.app.documentSession };
  await exported.files.saveDocument(false, 'webp');
  assert.deepEqual(exported.log, ['choose photo.webp webp', 'export webp /p/photo.webp', 'toast Exported photo.webp']);
  assert.deepEqual(exported.app.documentSession, before);

  const cancelled = fakeEditor();
  cancelled.app.layers[0].opacity = 0.5;
  await cancelled.files.saveDocument();
  assert.deepEqual(cancelled.log, ['choose photo.oxap oxap', 'toast Save cancelled']);
});

test('two quick saves open one dialog, and a document replaced during the dialog is not written', async () => {
  const twice = fakeEditor({ choose: { path: '/p/a.oxap', name: 'a.oxap', format: 'oxap' } });
  await Promise.all([twice.files.saveDocument(true), twice.files.saveDocument(true)]);
  assert.equal(twice.dialogs(), 1);

  const replaced = fakeEditor({ choose: { path: '/p/a.oxap', name: 'a.oxap', format: 'oxap' } });
  const saving = replaced.files.saveDocument(true);
  replaced.app.documentSession = { file: null, name: 'Untitled' };
  await saving;
  assert.deepEqual(replaced.log, ['choose photo.oxap oxap']);

  const busy = fakeEditor();
  busy.app.toolManager = { pointerDown: true };
  await busy.files.saveDocument();
  assert.deepEqual(busy.log, ['toast Finish the current edit before saving.']);
});

test('open requests and the user\'s own Open ask before replacing a changed document; automation does not', async () => {
  const file = (name) => ({ name });
  const cases = [
    ['two files', (f) => f.openRequestedFiles([file('a.png'), file('b.png')]), {}, ['toast Open one image at a time.']],
    ['a text file', (f) => f.openRequestedFiles([file('notes.txt')]), {}, ['toast Open an Oxa Paint project or a PNG, JPEG, WebP or EXR image.']],
    ['a drop on a clean document', (f) => f.openRequestedFiles([file('a.png')]), {}, ['new 3×4', 'title a.png — Oxa Paint', 'draw']],
    ['a drop, cancelled', (f) => f.openRequestedFiles([file('a.png')]), { dirty: true, discard: false }, ['ask']],
    ['a drop, discarded', (f) => f.openRequestedFiles([file('a.png')]), { dirty: true }, ['ask', 'new 3×4', 'title a.png — Oxa Paint', 'draw']],
    ['the user\'s Open, cancelled', (f) => f.openFromUser(file('a.png')), { dirty: true, discard: false }, ['ask']],
    ['automation\'s open', (f) => f.openFile(file('a.png')), { dirty: true, discard: false }, ['new 3×4', 'title a.png — Oxa Paint', 'draw']],
    ['a batch of two paths', (f) => f.openPaths(['/a.png', '/b.png']), {}, ['toast Open one image at a time.']],
  ];
  for (const [label, run, setup, expected] of cases) {
    const editor = fakeEditor(setup);
    await run(editor.files);
    assert.deepEqual(editor.log, expected, label);
  }
  const editor = fakeEditor();
  await assert.rejects(editor.files.importFile(file('a.OXAP')), { message: 'Use Open for an Oxa Paint project.' });
  assert.deepEqual(editor.log, []);
});
