// Texts of a colour {r, g, b} with channels 0..1: "#rrggbb" and "r, g, b",
// each channel rounded to the nearest of 0 .. 255 (halves upwards).
const byte = (c) => Math.min(255, Math.max(0, Math.round(c * 255)));

export function colourHex({ r, g, b }) {
  return `#${[r, g, b].map((c) => byte(c).toString(16).padStart(2, '0')).join('')}`;
}

export function colourRgbText({ r, g, b }) {
  return [r, g, b].map(byte).join(', ');
}

// The colour of a "#rrggbb" text (what a colour input holds) with the given
// alpha; null for any other text.
export function colourFromHex(text, a) {
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text);
  if (!match) return null;
  const [r, g, b] = match.slice(1).map((pair) => parseInt(pair, 16) / 255);
  return { r, g, b, a };
}
