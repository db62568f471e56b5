// Standard Base64 with "=" padding, built in pieces so that large images do
// not exceed the limits of the page's text building.
const CHUNK = 32768;

export function bytesToBase64(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const pieces = [];
  for (let i = 0; i < view.length; i += CHUNK) {
    pieces.push(String.fromCharCode.apply(null, view.subarray(i, i + CHUNK)));
  }
  return btoa(pieces.join(''));
}

export function base64ToBytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
