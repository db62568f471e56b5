// The cursor size: the scale of the pan tool's hand cursors, stored in the
// web view's local storage, and the hand cursors themselves.
export const CURSOR_SCALE_KEY = 'oxapaint:cursor-scale';

// The three sizes, with the menu names and the words of the notice.
export const CURSOR_SIZES = Object.freeze([
  Object.freeze({ scale: 1, name: 'Normal', word: 'normal' }),
  Object.freeze({ scale: 2, name: 'Large', word: 'large' }),
  Object.freeze({ scale: 3, name: 'Extra large', word: 'extra large' }),
]);

export const isCursorScale = (scale) => CURSOR_SIZES.some((size) => size.scale === scale);

// The stored scale: only the texts "1", "2" and "3" name one. Anything else
// (nothing stored, "0", "-1", "0.3", "1e6", "Infinity", storage that cannot
// be read) gives 1, so a damaged setting never makes a tiny or huge cursor.
export function loadCursorScale(storage) {
  let text = null;
  try {
    text = storage?.getItem(CURSOR_SCALE_KEY) ?? null;
  } catch {
    return 1;
  }
  const size = CURSOR_SIZES.find((entry) => String(entry.scale) === text);
  return size ? size.scale : 1;
}

// A storage that refuses the write keeps what it had; that is not reported.
export function storeCursorScale(storage, scale) {
  try {
    storage?.setItem(CURSOR_SCALE_KEY, String(scale));
  } catch {
    // Private or full storage: the scale lasts for this run only.
  }
}

const OPEN_HAND = 'M11 15V7.5a1.6 1.6 0 0 1 3.2 0V14V5.5a1.6 1.6 0 0 1 3.2 0V14V6.5a1.6 1.6 0 0 1 3.2 0V15V9.5'
  + 'a1.6 1.6 0 0 1 3.2 0v8.5c0 5-3.2 8.5-8 8.5h-1.2c-3 0-4.8-1.3-6.4-3.6l-4-5.8a1.7 1.7 0 0 1 2.6-2.2L11 18z';
const CLOSED_HAND = 'M9.5 14.5a1.6 1.6 0 0 1 3.2 0V13a1.6 1.6 0 0 1 3.2 0v.5a1.6 1.6 0 0 1 3.2 0v.6a1.6 1.6 0 0 1 3.2 0'
  + 'V19c0 4.6-3 7.5-7.5 7.5h-1.3c-2.6 0-4.3-1-5.7-3l-2.4-3.6a1.7 1.7 0 0 1 2.7-2L9.5 19z';

export function panCursorGeometry(scale) {
  return { side: Math.round(26 * scale), hotX: Math.round(15 * scale), hotY: Math.round(13 * scale) };
}

// A CSS cursor value: the hand as an SVG image of side round(26 × scale)
// with its hot spot in the palm, then the standard hand as the fallback.
export function makePanCursor(grabbing, scale) {
  const { side, hotX, hotY } = panCursorGeometry(scale);
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}" viewBox="0 0 32 32">`
    + `<path d="${grabbing ? CLOSED_HAND : OPEN_HAND}" fill="#fff" stroke="#000" stroke-width="1.4" `
    + 'stroke-linejoin="round" stroke-linecap="round"/></svg>';
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${hotX} ${hotY}, ${grabbing ? 'grabbing' : 'grab'}`;
}
