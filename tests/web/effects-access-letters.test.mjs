import { test } from 'node:test';
import assert from 'node:assert/strict';
import { accessLetters } from '../../web/src/panels/access-letters.js';
import { effectCatalog } from '../../web/src/data/effect-catalog.js';

test('every slider of the catalogue gets its access letter, a and c being reserved', () => {
  const letters = Object.fromEntries(
    effectCatalog.flatMap((effect) => {
      const labels = effect.params.map((p) => p.label);
      const got = accessLetters(labels, ['a', 'c']);
      return labels.map((label, i) => [label, got[i]]);
    }),
  );
  assert.deepEqual(letters, {
    Brightness: 'b', Contrast: 'o', 'Hue shift': 'h', Saturation: 's', Lightness: 'l',
    'Radius (px)': 'r', 'Cell size (px)': 'e',
  });
});

test('letters already taken, digits and signs are skipped; a caption with none left gets none', () => {
  assert.deepEqual(accessLetters(['Bb', 'B2b', '(px)', 'P'], ['x']), ['b', null, 'p', null]);
});
