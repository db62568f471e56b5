// Standard Base64 (RFC 4648, "=" padding) for byte arrays, without atob:
// the engine's own Uint8Array.fromBase64/toBase64 where it has them, else
// one pass over a lookup table.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const DECODE = new Int16Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i += 1) DECODE[ALPHABET.charCodeAt(i)] = i;

const invalid = (why) => new Error(`Invalid Base64: ${why}`);

// Decodes canonical Base64 only; throws "Invalid Base64: ..." otherwise.
export function decodeBase64(text) {
  if (text.length % 4 !== 0) throw invalid(`the length ${text.length} is not a multiple of 4`);
  if (typeof Uint8Array.fromBase64 === 'function') {
    try {
      return Uint8Array.fromBase64(text, { lastChunkHandling: 'strict' });
    } catch {
      throw invalid('the text is not canonical');
    }
  }
  const padding = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
  const bytes = new Uint8Array((text.length / 4) * 3 - padding);
  const sextet = (i) => {
    const code = text.charCodeAt(i);
    const value = code < 128 ? DECODE[code] : -1;
    if (value < 0) throw invalid(`unexpected character at offset ${i}`);
    return value;
  };
  const full = text.length - (padding ? 4 : 0);
  let out = 0;
  for (let i = 0; i < full; i += 4) {
    const group = (sextet(i) << 18) | (sextet(i + 1) << 12) | (sextet(i + 2) << 6) | sextet(i + 3);
    bytes[out] = group >> 16;
    bytes[out + 1] = (group >> 8) & 255;
    bytes[out + 2] = group & 255;
    out += 3;
  }
  if (padding) {
    const a = sextet(full);
    const b = sextet(full + 1);
    if (padding === 2) {
      if (b & 15) throw invalid('the bits before the padding are not zero');
      bytes[out] = (a << 2) | (b >> 4);
    } else {
      const c = sextet(full + 2);
      if (c & 3) throw invalid('the bits before the padding are not zero');
      bytes[out] = (a << 2) | (b >> 4);
      bytes[out + 1] = ((b & 15) << 4) | (c >> 2);
    }
  }
  return bytes;
}

export function encodeBase64(bytes) {
  if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
  const parts = [];
  const CHUNK = 3 * 16384;
  for (let start = 0; start < bytes.length; start += CHUNK) {
    const end = Math.min(bytes.length, start + CHUNK);
    let text = '';
    let i = start;
    for (; i + 3 <= end; i += 3) {
      const group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      text += ALPHABET[group >> 18] + ALPHABET[(group >> 12) & 63] + ALPHABET[(group >> 6) & 63] + ALPHABET[group & 63];
    }
    if (i < end) {
      const rest = end - i;
      const group = (bytes[i] << 16) | (rest === 2 ? bytes[i + 1] << 8 : 0);
      text += ALPHABET[group >> 18] + ALPHABET[(group >> 12) & 63];
      text += rest === 2 ? `${ALPHABET[(group >> 6) & 63]}=` : '==';
    }
    parts.push(text);
  }
  return parts.join('');
}
