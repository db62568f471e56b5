import { test } from 'node:test';
import assert from 'node:assert/strict';
import { gaussianTaps, blurWeight, blurReach, MAX_BLUR_PAIRS } from '../../web/src/engine/gaussian-kernel.js';

// The weight each pixel gets from the paired reads: a read at offset o
// between pixels floor(o) and floor(o) + 1 splits its weight linearly.
function pixelWeightsFromPairs(taps, reach) {
  const weights = new Array(reach + 2).fill(0);
  weights[0] = taps.centre;
  for (let i = 0; i < taps.count; i++) {
    const o = taps.offsets[i];
    const n = Math.floor(o);
    const f = o - n;
    weights[n] += taps.weights[i] * (1 - f);
    weights[n + 1] += taps.weights[i] * f;
  }
  return weights;
}

test('the paired reads give every pixel the weight of the direct kernel', () => {
  for (const radius of [0, 0.5, 1, 2.25, 7, 7.5, 8, 8.5, 33, 63.5, 64]) {
    const reach = blurReach(radius);
    const taps = gaussianTaps(radius);
    let total = 1;
    for (let n = 1; n <= reach; n++) total += 2 * blurWeight(n, radius);
    const got = pixelWeightsFromPairs(taps, reach);
    for (let n = 0; n <= reach + 1; n++) {
      const want = n === 0 ? 1 / total : n <= reach ? blurWeight(n, radius) / total : 0;
      assert.ok(Math.abs(got[n] - want) < 1e-6, `radius ${radius}, pixel ${n}: ${got[n]} vs ${want}`);
    }
    assert.equal(taps.count, Math.ceil(reach / 2), `radius ${radius}: one read a pair`);
    assert.ok(taps.count <= MAX_BLUR_PAIRS);
  }
});

test('named radii: 0 copies, 0.5 weighs a direct neighbour 0.5·e^-8, values outside 0..64 are clamped', () => {
  assert.deepEqual([gaussianTaps(0).count, gaussianTaps(0).centre], [0, 1]);
  const half = gaussianTaps(0.5);
  assert.equal(half.count, 1);
  assert.ok(Math.abs(half.weights[0] / half.centre - 0.5 * Math.exp(-8)) < 1e-9);
  assert.equal(half.offsets[0], 1, 'the second pixel of the pair has no weight');
  // sigma = 3.5 at radius 8: k = 0.5 / 12.25.
  assert.ok(Math.abs(blurWeight(3, 8) - Math.exp(-9 * 0.5 / 12.25)) < 1e-12);
  assert.equal(blurWeight(9, 8), 0, 'radius 8 reaches 8 pixels');
  assert.deepEqual(gaussianTaps(-3), gaussianTaps(0));
  assert.deepEqual(gaussianTaps(500), gaussianTaps(64));
});
