import { test } from 'node:test';
import assert from 'node:assert/strict';
import { layerAction } from '../../web/src/document/layer-operations.js';
import { PROJECT_LIMIT_NOTICE } from '../../web/src/document/project-size.js';

class FakeLayer {
  constructor(compositor, name) {
    this.name = name ?? 'unnamed';
    this.target = { texture: {} };
    this.opacity = 1;
    this.blendMode = 0;
  }
}

function fakeApp(side, layerCount) {
  const toasts = [];
  const app = {
    compositor: { width: side, height: side, blit() {} },
    layers: Array.from({ length: layerCount }, (_, i) => new FakeLayer(null, `L${i}`)),
    activeIndex: 0,
    history: { markDirty() {} },
    activeLayer: () => app.layers[app.activeIndex] ?? null,
    requestRender() {},
    toast: (text) => toasts.push(text),
  };
  return { app, toasts };
}

test('adding or duplicating a layer past 512 MiB of pixels says the document no longer saves as a project', () => {
  const cases = [
    // side, layers before, action, notices
    [4096, 7, 'add', 0], // 8 layers: exactly 512 MiB
    [4096, 8, 'add', 1],
    [4096, 8, 'dup', 1],
    [4096, 9, 'dup', 1], // still beyond: said again
    [8192, 2, 'add', 1],
    [4096, 8, 'up', 0],
  ];
  for (const [side, count, action, notices] of cases) {
    const { app, toasts } = fakeApp(side, count);
    layerAction(app, FakeLayer, action);
    assert.deepEqual(toasts, Array(notices).fill(PROJECT_LIMIT_NOTICE), `${action} on ${count} layers of ${side}²`);
    if (action === 'add' || action === 'dup') assert.equal(app.layers.length, count + 1, 'the layer is added all the same');
  }
});
