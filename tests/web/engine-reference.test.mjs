// The JavaScript references that the GPU checks compare against, held to
// the values the blend and HDR formulas must give.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blendModes, blendChannel, blendPixel, blendModeName } from '../../web/src/engine/blend-modes.js';
import { lin2srgb, encodeHdrTexel } from '../../web/src/engine/hdr-encoding.js';

const near = (got, want, label) => assert.ok(Math.abs(got - want) < 1e-9, `${label}: ${got} ≠ ${want}`);

test('blend mode channel functions give the named values', () => {
  const table = [
    ['Normal', 0.3, 0.8, 0.8],
    ['Multiply', 0.5, 0.5, 0.25],
    ['Screen', 0.5, 0.5, 0.75],
    ['Overlay', 0.25, 0.5, 0.25],
    ['Overlay', 0.75, 0.5, 0.75],
    ['Overlay', 0.5, 0.2, 1 - 2 * 0.5 * 0.8],
    ['Darken', 0.3, 0.6, 0.3],
    ['Lighten', 0.3, 0.6, 0.6],
    ['Difference', 0.4, 0.4, 0],
    ['Additive', 0.7, 0.6, 1],
    ['Color Burn', 0.8, 0.5, 1 - 0.2 / 0.5],
    ['Color Burn', 0.5, 0, 0],
    ['Color Dodge', 0.2, 0.5, 0.4],
    ['Color Dodge', 0.5, 1, 1],
    ['Exclusion', 0.5, 0.5, 0.5],
    ['Negation', 0.25, 0.25, 0.5],
  ];
  for (const [name, b, s, want] of table) near(blendChannel(blendModes.indexOf(name), b, s), want, `${name}(${b}, ${s})`);
  assert.equal(blendModes.length, 12);
  for (const stored of [-1, 12, 99, 1.5, null]) {
    assert.equal(blendModeName(stored), 'Normal');
    near(blendChannel(stored, 0.3, 0.8), 0.8, `mode ${stored}`);
  }
});

test('a mode has no effect over a transparent backdrop; Normal is source-over', () => {
  const source = [0.3, 0.1, 0.2, 0.5];
  for (let mode = 0; mode < 12; mode++) {
    const out = blendPixel([0, 0, 0, 0], source, 0.8, mode);
    source.forEach((v, c) => near(out[c], v * 0.8, `mode ${mode} channel ${c}`));
  }
  const d = [0.2, 0.4, 0.1, 0.6];
  const out = blendPixel(d, source, 1, 0);
  d.forEach((v, c) => near(out[c], source[c] + v * (1 - source[3]), `source-over channel ${c}`));
});

test('the HDR encoding stores the named bytes', () => {
  const byte = (texel) => encodeHdrTexel(texel).map((v) => Math.round(v * 255));
  assert.deepEqual(byte([0.5, 0.002, 1.7, 1]), [188, 7, 255, 255]);
  assert.deepEqual(byte([-0.4, 0, 0.5, 0.5]), [0, 0, 94, 128]);
  assert.deepEqual(byte([0.5, 0.5, 0.5, 1.6]), [188, 188, 188, 255]);
  near(lin2srgb(0.0031308), 1.055 * Math.pow(0.0031308, 1 / 2.4) - 0.055, 'the upper branch starts at the threshold');
  near(lin2srgb(0.003), 12.92 * 0.003, 'below the threshold the curve is linear');
});
