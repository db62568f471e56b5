import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Layer } from '../../web/src/engine/layer.js';
import { FakeCompositor } from './history-fakes.mjs';

function compositor(width = 4, height = 3) {
  const c = new FakeCompositor(width, height);
  c.registeredLayers = new Set();
  c.clearTarget = (target) => (target.value = 'clear');
  return c;
}

test('layer ids count on across documents and name unnamed layers', () => {
  const c = compositor();
  const first = new Layer(c);
  const named = new Layer(c, 'Background');
  const empty = new Layer(c, '');
  const nulled = new Layer(c, null);
  assert.equal(named.id, first.id + 1);
  assert.equal(first.name, `Layer ${first.id}`);
  assert.equal(named.name, 'Background');
  assert.equal(empty.name, '');
  assert.equal(nulled.name, `Layer ${nulled.id}`);
  const later = new Layer(compositor(8, 8));
  assert.equal(later.id, nulled.id + 1, 'a new compositor does not restart the count');
  assert.deepEqual([later.target.width, later.target.height], [8, 8]);
  assert.deepEqual(
    Object.keys(first),
    ['id', 'name', 'compositor', 'target', 'visible', 'opacity', 'blendMode', 'previewTexture', 'previewTarget', 'previewOffset'],
  );
});

test('a commit exchanges the targets only after a preview was rendered', () => {
  const c = compositor();
  const layer = new Layer(c);
  layer.target.value = 'painted';
  const scratch = layer.ensurePreviewTarget();
  scratch.value = 'edited';
  layer.previewTexture = 'edited texture';
  layer.commitPreview();
  assert.equal(layer.target.value, 'edited');
  assert.equal(layer.previewTexture, null);

  // Something else changes the layer; a stray commit must not bring back
  // the older pixels left in the scratch target.
  layer.target.value = 'changed by automation';
  layer.commitPreview();
  assert.equal(layer.target.value, 'changed by automation');

  layer.ensurePreviewTarget().value = 'dropped';
  layer.cancelPreview();
  layer.commitPreview();
  assert.equal(layer.target.value, 'changed by automation', 'a cancelled preview stays dropped');
});

test('the preview target follows the compositor size and previews mark the layer live', () => {
  const c = compositor(4, 3);
  const layer = new Layer(c);
  assert.equal(layer.previewLive, false);
  const first = layer.ensurePreviewTarget();
  assert.equal(layer.ensurePreviewTarget(), first, 'reused while the size matches');
  assert.equal(layer.previewLive, true);
  layer.cancelPreview();
  assert.equal(layer.previewLive, false);
  layer.previewOffset = { x: 3, y: 0 };
  assert.equal(layer.previewLive, true, 'a move offset is a live preview');
  layer.cancelPreview();
  assert.deepEqual(layer.previewOffset, { x: 0, y: 0 });

  c.resize(6, 5);
  const second = layer.ensurePreviewTarget();
  assert.notEqual(second, first);
  assert.equal(first.disposed, 1);
  assert.deepEqual([second.width, second.height], [6, 5]);

  assert.equal(c.registeredLayers.has(layer), true);
  layer.dispose();
  assert.equal(c.registeredLayers.has(layer), false);
  assert.equal(second.disposed, 1);
  assert.equal(layer.previewLive, false);
});
