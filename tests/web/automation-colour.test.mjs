import test from 'node:test';
import assert from 'node:assert/strict';
import { parseColour, colourHex } from '../../web/src/automation/colour.js';

// Behaves like a canvas 2D context's fillStyle: known texts are normalised,
// anything else leaves the previous style in place.
function fakeContext(known) {
  return () => {
    let style = '#000000';
    return {
      get fillStyle() { return style; },
      set fillStyle(text) {
        if (/^#[0-9a-f]{6}$/.test(text)) style = text;
        else if (text in known) style = known[text];
      },
    };
  };
}

const names = fakeContext({
  red: '#ff0000',
  transparent: 'rgba(0, 0, 0, 0)',
  'rgb(255 128 0 / 50%)': 'rgba(255, 128, 0, 0.5)',
  'hsl(120, 100%, 50%)': '#00ff00',
  black: '#000000',
  'color(display-p3 1 0 0)': 'color(display-p3 1 0 0)',
});

function outcome(value, context = names) {
  try {
    return parseColour(value, context);
  } catch (error) {
    return `error: ${error.message}`;
  }
}

test('colour texts give straight channels and an alpha only when the text has one', () => {
  const cases = [
    ['#ff8800', { r: 1, g: 136 / 255, b: 0, a: null }],
    ['  #F80 ', { r: 1, g: 136 / 255, b: 0, a: null }],
    ['#ff880080', { r: 1, g: 136 / 255, b: 0, a: 128 / 255 }],
    ['#f808', { r: 1, g: 136 / 255, b: 0, a: 136 / 255 }],
    ['red', { r: 1, g: 0, b: 0, a: null }],
    ['transparent', { r: 0, g: 0, b: 0, a: 0 }],
    ['rgb(255 128 0 / 50%)', { r: 1, g: 128 / 255, b: 0, a: 0.5 }],
    ['hsl(120, 100%, 50%)', { r: 0, g: 1, b: 0, a: null }],
    // Black reads back the same after both primes, so it is still known.
    ['black', { r: 0, g: 0, b: 0, a: null }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(outcome(text), expected, text);
});

test('bad colours fail with the given text', () => {
  const cases = [
    [42, 'error: color must be a CSS colour string such as "#ff8800"'],
    [null, 'error: color must be a CSS colour string such as "#ff8800"'],
    ['#12345', 'error: Unknown colour "#12345"'],
    ['#ggg', 'error: Unknown colour "#ggg"'],
    ['#', 'error: Unknown colour "#"'],
    ['notacolour', 'error: Unknown colour "notacolour"'],
    ['color(display-p3 1 0 0)', 'error: Unknown colour "color(display-p3 1 0 0)"'],
  ];
  for (const [value, expected] of cases) assert.equal(outcome(value), expected, String(value));
  assert.equal(outcome('red', () => null), 'error: Cannot parse colour "red" — use #rrggbb');
  // Hex forms need no context at all.
  assert.deepEqual(outcome('#000', () => null), { r: 0, g: 0, b: 0, a: null });
});

test('colourHex rounds each channel with halves upwards', () => {
  assert.equal(colourHex({ r: 0.227, g: 0.627, b: 1 }), '#3aa0ff');
  assert.equal(colourHex({ r: 1, g: 0.5, b: 0 }), '#ff8000'); // 127.5 gives 128
  assert.equal(colourHex({ r: 0, g: 1 / 255, b: 254.5 / 255 }), '#0001ff');
});
