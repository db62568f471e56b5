// The page's client of the native pixel core.
//
// Every call is one POST of a core packet to the "oxa-core" scheme: a
// little-endian u32 header length, the JSON header {op, args, lengths},
// then the buffers back to back. The answer is the result bytes; any status
// but 200 throws an Error carrying the core's text. `callCore` waits
// synchronously, for the small calls made in the middle of a handler;
// `callCoreAsync` lets the page go on drawing while whole images travel.
import { DataTexture, NearestFilter, RGBAFormat, UnsignedByteType } from 'three';

const CORE_URL = 'oxa-core://localhost/call';
const textEncoder = new TextEncoder();
const textDecoder = new TextDecoder();
const EMPTY = new Uint8Array(0);

// A byte view over a buffer's own memory (a double array gives 8 bytes an
// element); null or undefined stand for an empty buffer.
function byteView(buffer) {
  if (buffer == null) return EMPTY;
  if (buffer instanceof ArrayBuffer) return new Uint8Array(buffer);
  if (ArrayBuffer.isView(buffer)) return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
  throw new TypeError('A native core buffer must be an ArrayBuffer or a typed array.');
}

// The request body. NaN and infinities become null in the JSON text, which
// the core refuses.
export function corePacket(op, args = [], buffers = []) {
  const views = buffers.map(byteView);
  const header = textEncoder.encode(JSON.stringify({ op, args, lengths: views.map((view) => view.byteLength) }));
  let total = 4 + header.byteLength;
  for (const view of views) total += view.byteLength;
  const packet = new Uint8Array(total);
  new DataView(packet.buffer).setUint32(0, header.byteLength, true);
  packet.set(header, 4);
  let offset = 4 + header.byteLength;
  for (const view of views) {
    packet.set(view, offset);
    offset += view.byteLength;
  }
  return packet;
}

// Whether this web view lets a synchronous request answer an ArrayBuffer,
// learned on the first call. Where it does, the bytes arrive without the
// per-character decoding that x-user-defined text needs.
let binaryResponses = null;

function bytesOfText(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i) & 255;
  return bytes;
}

const failure = (status, bytes) => new Error(`The native core failed (${status}): ${textDecoder.decode(bytes)}`);

function post(packet) {
  const request = new XMLHttpRequest();
  request.open('POST', CORE_URL, false);
  let binary = false;
  if (binaryResponses !== false) {
    try {
      request.responseType = 'arraybuffer';
      binary = request.responseType === 'arraybuffer';
    } catch {
      binary = false;
    }
    binaryResponses = binary;
  }
  if (!binary) request.overrideMimeType('text/plain; charset=x-user-defined');
  request.send(packet);
  const bytes = binary ? new Uint8Array(request.response ?? new ArrayBuffer(0)) : bytesOfText(request.responseText);
  if (request.status !== 200) throw failure(request.status, bytes);
  return bytes;
}

export function callCore(op, args = [], buffers = []) {
  return post(corePacket(op, args, buffers));
}

// The same call without blocking: the answer arrives as an ArrayBuffer, so
// no byte goes through text. No Content-Type is set, so the request needs
// no preflight.
export async function callCoreAsync(op, args = [], buffers = []) {
  const response = await fetch(CORE_URL, { method: 'POST', body: corePacket(op, args, buffers) });
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (response.status !== 200) throw failure(response.status, bytes);
  return bytes;
}

function readPaperSize() {
  const bytes = callCore('paper_size');
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getFloat64(0, true);
}

// Asked once, while the front end's modules are evaluated: a core that does
// not answer stops the editor before it is built.
export const paperSize = readPaperSize();

export function paperTextureBytes() {
  return callCore('paper_texture');
}

export function encodeWebp(pixels, w, h) {
  return callCore('encode_webp', [w, h], [pixels]);
}

// The same without blocking the page, for callers that can wait.
export function encodeWebpAsync(pixels, w, h) {
  return callCoreAsync('encode_webp', [w, h], [pixels]);
}

// 1: all transparent, 2: all opaque white, 0: neither.
export function blankRgba(pixels, w, h) {
  return callCore('blank_rgba', [w, h], [pixels])[0];
}

export function cropMask(mask, srcW, x, y, w, h) {
  return callCore('crop_mask', [srcW, x, y, w, h], [mask]);
}

// texW × texH RGBA, bottom row first, alpha 255 where the selection is.
export function maskTexture(texW, texH, selection) {
  return callCore('mask_texture', [texW, texH, selection.x, selection.y, selection.w, selection.h], [selection.mask]);
}

const ALPHA_ONLY = new Uint32Array(Uint8Array.of(0, 0, 0, 255).buffer)[0];

// The bytes mask_texture answers, made in the page: a whole-document
// texture would otherwise come down from the core at every stroke in a
// selection (256 MiB at 8192², about 7 s). Alpha 255 where the selection
// is, placed at its offset; what lies outside the texture is cut.
export function selectionMaskBytes(texW, texH, selection) {
  const { x, y, w, h, mask } = selection;
  if (mask && mask.length !== w * h) throw new RangeError('The selection mask does not match its rectangle.');
  const bytes = new Uint8Array(texW * texH * 4);
  const words = new Uint32Array(bytes.buffer);
  const firstColumn = Math.max(0, -x);
  const endColumn = Math.min(w, texW - x);
  for (let r = Math.max(0, -y); r < Math.min(h, texH - y); r++) {
    const rowStart = (texH - 1 - (y + r)) * texW + x;
    if (!mask) {
      words.fill(ALPHA_ONLY, rowStart + firstColumn, rowStart + endColumn);
      continue;
    }
    const maskRow = r * w;
    for (let c = firstColumn; c < endColumn; c++) {
      if (mask[maskRow + c] !== 0) words[rowStart + c] = ALPHA_ONLY;
    }
  }
  return bytes;
}

// The selection as a GPU texture the size of `target` ({width, height}).
// The caller owns the texture and disposes of it.
export function selectionMaskTexture(target, selection) {
  const bytes = selectionMaskBytes(target.width, target.height, selection);
  const texture = new DataTexture(bytes, target.width, target.height, RGBAFormat, UnsignedByteType);
  texture.minFilter = NearestFilter;
  texture.magFilter = NearestFilter;
  texture.needsUpdate = true;
  return texture;
}

// The w × h mask of pixels in both selections, or null when none is.
export function intersectMasks(a, b, x, y, w, h) {
  const bytes = callCore(
    'intersect_masks',
    [x, y, w, h, a.x, a.y, a.w, a.h, b.x, b.y, b.w, b.h],
    [a.mask, b.mask],
  );
  return bytes.byteLength === 0 ? null : bytes;
}

// The selection's rectangle as RGBA, bottom row first, alpha 255 inside:
// alpha_bytes's answer, made in the page like the mask texture.
export function alphaBytes(selection) {
  const bytes = selectionMaskBytes(selection.w, selection.h, { ...selection, x: 0, y: 0 });
  return new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function pointBuffer(points) {
  const values = new Float64Array(points.length * 2);
  points.forEach((point, i) => {
    values[i * 2] = point.x;
    values[i * 2 + 1] = point.y;
  });
  return values;
}

export function polygonMask(points, x0, y0, w, h) {
  return callCore('polygon_mask', [x0, y0, w, h], [pointBuffer(points)]);
}

export function catmullRom(points, samples = 16) {
  const bytes = callCore('catmull_rom', [samples], [pointBuffer(points)]);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const curve = [];
  for (let offset = 0; offset + 16 <= bytes.byteLength; offset += 16) {
    curve.push({ x: view.getFloat64(offset, true), y: view.getFloat64(offset + 8, true) });
  }
  return curve;
}

const NO_SELECTION = { x: 0, y: 0, w: 0, h: 0, mask: null };

// The filled copy of `pixels` (premultiplied RGBA, bottom row first) that
// the core answers; colour is four bytes r, g, b, a. The seed (x, y) is in
// document rows, top row first.
export function bucketFilled(pixels, w, h, x, y, colour, tolerance, globalFill, selection) {
  const area = selection ?? NO_SELECTION;
  return callCore(
    'bucket_fill',
    [
      w, h, x, y,
      colour[0], colour[1], colour[2], colour[3],
      tolerance,
      globalFill ? 1 : 0,
      selection ? 1 : 0,
      area.x, area.y, area.w, area.h,
    ],
    [pixels, area.mask],
  );
}

// Fills `pixels` in place; on an error the pixels are left as they were.
export function bucketFill(pixels, ...rest) {
  pixels.set(bucketFilled(pixels, ...rest));
}

// Packed bit masks, as connected_bits takes and answers them: 32 pixels a
// little-endian 32-bit word (bit k of byte j is column 8j + k), each row
// padded to whole words, rows bottom row first like raw pixels.
export const bitMaskRowBytes = (width) => 4 * Math.ceil(width / 32);

// The 4-connected region of set bits that holds the seed (x, y in document
// rows, top row first), as a packed mask of the same size; all clear when
// the seed's bit is clear.
export function connectedBitsAsync(bits, w, h, x, y) {
  return callCoreAsync('connected_bits', [w, h, x, y], [bits]);
}

// The selection cut to a W × H canvas: null when nothing is left, the same
// object when nothing was cut, otherwise a new record with a cropped mask.
export function clipSelection(selection, W, H) {
  if (!selection) return null;
  const left = Math.max(0, selection.x);
  const top = Math.max(0, selection.y);
  const right = Math.min(W, selection.x + selection.w);
  const bottom = Math.min(H, selection.y + selection.h);
  if (right - left <= 0 || bottom - top <= 0) return null;
  if (left === selection.x && top === selection.y && right === selection.x + selection.w
      && bottom === selection.y + selection.h) {
    return selection;
  }
  const w = right - left;
  const h = bottom - top;
  const mask = selection.mask
    ? cropMask(selection.mask, selection.w, left - selection.x, top - selection.y, w, h)
    : null;
  return { x: left, y: top, w, h, mask };
}
