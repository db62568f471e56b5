// Turns whatever a script returned into a value JSON can carry, keeping
// replies small: long typed arrays become a short description, lists stop
// after 1000 elements and nesting deeper than 6 is cut.
const MAX_TYPED_ELEMENTS = 256;
const MAX_LIST_ELEMENTS = 1000;
const MAX_DEPTH = 6;

function isPageElement(value) {
  return typeof Element !== 'undefined' && value instanceof Element;
}

function elementText(element) {
  const id = element.id ? `#${element.id}` : '';
  return `<${element.tagName.toLowerCase()}${id}>`;
}

function viewElements(view) {
  // A DataView has no elements of its own; show its bytes.
  if (view instanceof DataView) return new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
  return view;
}

export function jsonSafe(value) {
  const visited = new Set();

  const walk = (v, depth) => {
    if (v === undefined) return null;
    if (v === null || typeof v === 'boolean' || typeof v === 'string') return v;
    if (typeof v === 'number') return Number.isFinite(v) ? v : String(v);
    if (typeof v === 'bigint' || typeof v === 'symbol') return String(v);
    if (typeof v === 'function') return `[function ${v.name || 'anonymous'}]`;
    if (ArrayBuffer.isView(v)) {
      const elements = viewElements(v);
      if (elements.length > MAX_TYPED_ELEMENTS) {
        return `[${v.constructor.name} length ${elements.length}]`;
      }
      return Array.from(elements, (n) => walk(n, depth + 1));
    }
    if (v instanceof Error) return `${v.name}: ${v.message}`;
    if (visited.has(v)) return '[circular]';
    if (depth > MAX_DEPTH) return '[…]';
    visited.add(v);
    if (Array.isArray(v)) {
      return Array.from({ length: Math.min(v.length, MAX_LIST_ELEMENTS) }, (_, i) => walk(v[i], depth + 1));
    }
    if (isPageElement(v)) return elementText(v);
    const out = {};
    for (const key of Object.keys(v)) {
      let member;
      try {
        member = v[key];
      } catch (error) {
        member = error; // a throwing getter reports its error instead
      }
      out[key] = walk(member, depth + 1);
    }
    return out;
  };

  return walk(value, 0);
}
