import test from 'node:test';
import assert from 'node:assert/strict';
import { newDocument, replaceDocument } from '../../web/src/document/document-lifecycle.js';

function setup() {
  const log = [];
  const layer = (name) => ({ name, dispose: () => log.push(`dispose ${name}`) });
  const app = {
    layers: [layer('old bottom'), layer('kept')],
    activeIndex: 1,
    zoom: 0.5,
    selection: { x: 0, y: 0, w: 5, h: 5 },
    compositor: { width: 10, height: 10, resize(w, h) { this.width = w; this.height = h; log.push(`resize ${w}×${h}`); } },
    history: { clear: () => log.push('history clear') },
    brushEngine: { fillRect: (l, x, y, w, h, c) => log.push(`fill ${l.name} ${x},${y} ${w}×${h} ${JSON.stringify(c)}`) },
    setZoom: (z) => log.push(`zoom ${z}`),
    zoomToFit: () => log.push('fit'),
    requestRender: () => log.push('render'),
    layersPanel: { render: () => log.push('panel') },
    toolManager: null,
  };
  const glCanvas = { width: 10, height: 10 };
  const page = { glCanvas, statusDoc: { textContent: '' }, setTitle: (t) => log.push(`title ${t}`) };
  return { app, page, log, layer };
}

test('replacing the document frees the old layers, clears the history and shows the new one', () => {
  const { app, page, log, layer } = setup();
  const kept = app.layers[1];
  const incoming = [kept, layer('new')];
  replaceDocument(app, page, 300, 200, incoming, 1, 'photo.oxap', { path: '/p/photo.oxap', name: 'photo.oxap', format: 'oxap' });
  assert.deepEqual(log, [
    'resize 300×200', 'dispose old bottom', 'history clear', 'title photo.oxap — Oxa Paint',
    'zoom 0.5', 'render', 'fit', 'panel',
  ]);
  assert.equal(app.layers, incoming);
  assert.equal(app.activeIndex, 1);
  assert.deepEqual(app.documentSession, { file: { path: '/p/photo.oxap', name: 'photo.oxap', format: 'oxap' }, name: 'photo.oxap' });
  assert.equal(app.selection, null);
  assert.deepEqual([page.glCanvas.width, page.glCanvas.height], [300, 200]);
  assert.equal(page.statusDoc.textContent, '300 × 200 px · RGBA8');
});

test('a press in progress is cancelled before its document goes away', () => {
  const { app, page, log } = setup();
  const manager = { pointerDown: true, current: { cancel: () => log.push('cancel') }, abortPointer() { this.pointerDown = false; } };
  app.toolManager = manager;
  replaceDocument(app, page, 10, 10, []);
  assert.equal(log[0], 'cancel');
  assert.equal(manager.pointerDown, false);
});

test('a new document is white after the history was cleared, or transparent', () => {
  class Layer {
    constructor(compositor, name, width, height) { Object.assign(this, { name, width, height }); }
    dispose() {}
  }
  const white = setup();
  newDocument(white.app, white.page, Layer, 64, 32);
  const clear = white.log.indexOf('history clear');
  const fill = white.log.findIndex((line) => line.startsWith('fill'));
  assert.ok(clear >= 0 && fill > clear, 'the white fill makes no undo entry and leaves the document clean');
  assert.equal(white.log[fill], 'fill Background 0,0 64×32 {"r":1,"g":1,"b":1,"a":1}');
  assert.deepEqual(white.app.layers.map((l) => [l.name, l.width, l.height]), [['Background', 64, 32]]);
  assert.deepEqual(white.app.documentSession, { file: null, name: 'Untitled' });
  assert.ok(white.log.includes('title Untitled — Oxa Paint'));

  const clearDoc = setup();
  newDocument(clearDoc.app, clearDoc.page, Layer, 8, 8, { background: 'none' });
  assert.ok(!clearDoc.log.some((line) => line.startsWith('fill')));
});
