// Colour texts given to automation: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa"
// or any CSS colour the page's 2D context understands.
import { fail } from './errors.js';

const HEX = /^[0-9a-f]{6}([0-9a-f]{2})?$/i;
const FUNCTIONAL = /^rgba?\(\s*([^,\s]+)\s*,\s*([^,\s]+)\s*,\s*([^,\s)]+)\s*(?:,\s*([^,\s)]+)\s*)?\)$/;

function defaultContext() {
  if (typeof document === 'undefined') return null;
  return document.createElement('canvas').getContext('2d');
}

// Gives {r, g, b, a} with channels 0..1; a is null when the text names no alpha.
// makeContext supplies the 2D context that resolves CSS colour names.
export function parseColour(value, makeContext = defaultContext) {
  if (typeof value !== 'string') fail('color must be a CSS colour string such as "#ff8800"');
  let text = value.trim();
  if (!text.startsWith('#')) {
    const ctx = makeContext();
    if (!ctx) fail(`Cannot parse colour "${value}" — use #rrggbb`);
    // An invalid text leaves the previous style in place, so it reads back
    // differently after black and after white.
    ctx.fillStyle = '#000000';
    ctx.fillStyle = text;
    const overBlack = ctx.fillStyle;
    ctx.fillStyle = '#ffffff';
    ctx.fillStyle = text;
    if (overBlack !== ctx.fillStyle) fail(`Unknown colour "${value}"`);
    text = String(overBlack);
    const functional = FUNCTIONAL.exec(text);
    if (functional) {
      const [, r, g, b, a] = functional;
      return { r: Number(r) / 255, g: Number(g) / 255, b: Number(b) / 255, a: a === undefined ? null : Number(a) };
    }
    if (!text.startsWith('#')) fail(`Unknown colour "${value}"`);
  }
  let digits = text.slice(1);
  if (digits.length === 3 || digits.length === 4) digits = [...digits].map((d) => d + d).join('');
  if (!HEX.test(digits)) fail(`Unknown colour "${value}"`);
  const pair = (i) => parseInt(digits.slice(i * 2, i * 2 + 2), 16) / 255;
  return { r: pair(0), g: pair(1), b: pair(2), a: digits.length === 8 ? pair(3) : null };
}

export { colourHex } from '../app/colour-text.js';
