// Reading a width and a height from the size dialogs' number fields.
export const MAX_SIDE = 8192;

// Plain decimal notation, as a number field holds it ("12.7", "1e3", "-2").
const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

// The whole number a field's text stands for (its floor), or null when the
// text is not a number or the side is outside 1 … 8192. The whole text is
// parsed, so "1e3" is 1000 and not the 1 its leading digits would give.
export function parseSide(text) {
  const trimmed = String(text ?? '').trim();
  if (!DECIMAL.test(trimmed)) return null;
  const value = Math.floor(Number(trimmed));
  return value > 0 && value <= MAX_SIDE ? value : null;
}

// {w, h} from the two fields of those ids, or null when either is not a
// valid side.
export function readSizeInputs(widthId, heightId, doc = globalThis.document) {
  const w = parseSide(doc.getElementById(widthId)?.value);
  const h = parseSide(doc.getElementById(heightId)?.value);
  return w === null || h === null ? null : { w, h };
}

// The other side that keeps the canvas's proportions, never below 1.
export function lockedSide(value, from, to) {
  return Math.max(1, Math.round((value * to) / from));
}
