// A real double-click on a layer's name in the real window, and the answer
// typed into the prompt that the shell shows for the page: the first click
// of the double-click makes the row active and renders the panel, which
// must not lose the second.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { waitFor } from './harness/app.mjs';
import { startRealWindow } from './harness/real-window.mjs';

test('a real double-click on a layer name asks for its new name', async (t) => {
  const { desktop, windowId, page } = await startRealWindow(t, 'layer-rename-e2e');
  const { xdotool } = desktop;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const activeWindow = async () => (await xdotool('getactivewindow')).stdout.trim();

  // The xdotool commands given to the prompt, after the caret went to the
  // end of the pre-filled name, and the layers' names afterwards, top first.
  const cases = [
    [[['type', '--delay', '30', ' sky'], ['key', 'Return']], ['Top', 'Background sky']],
    [[['key', 'Escape']], ['Top', 'Background']],
    [[['key', 'ctrl+a', 'BackSpace', 'Return']], ['Top', 'Background']],
  ];
  for (const [answer, names] of cases) {
    const what = answer.flat().join(' ');
    // Two layers with the upper one active: the double-click is on the
    // lower row, so its first click changes the active layer.
    await page(`app.newDocument(64, 48); app.addLayer('Top'); app.layersPanel.render();`);
    const [x, y] = await page(`
      const name = document.querySelectorAll('#layer-list .layer-row .name')[1];
      const box = name.getBoundingClientRect();
      return [Math.round(box.left + 8), Math.round(box.top + box.height / 2)];`);
    // Clicks closer together than the double-click time would count on
    // from the last case's double-click, as a triple-click and more.
    await sleep(1000);
    await xdotool('mousemove', '--window', windowId, String(x), String(y));
    await xdotool('click', '--repeat', '2', '--delay', '80', '1');
    await waitFor(async () => (await activeWindow()) !== windowId, { what: `the prompt (${what})` });
    await xdotool('key', 'End');
    for (const command of answer) await xdotool(...command);
    await waitFor(async () => (await activeWindow()) === windowId, { what: `the prompt to close (${what})` });
    const after = await page(`return {
      names: [...document.querySelectorAll('#layer-list .layer-row .name')].map((n) => n.textContent),
      layers: app.layers.map((l) => l.name).reverse(),
      active: app.activeIndex };`);
    assert.deepEqual(after, { names, layers: names, active: 0 }, what);
  }
});
