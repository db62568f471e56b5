// Flat images and project layers made by the native side on every core,
// off the page's thread: the page sends a render target's raw read-back
// (premultiplied RGBA, bottom row first) as it came from the GPU, and the
// native side turns it straight with the flat-output rounding, composes
// white behind it where asked and encodes it.
import { invoke } from './shell.js';
import { reserveTransfer, sendBytes, takeBytes } from './file-transfer.js';
import { createLimit } from './limit.js';

// Layers on their way to a zlib stream at once: each holds its raw bytes
// natively until it is compressed, and one already uses every core.
const deflateLimit = createLimit(4);

/** The web view's 0 to 1 encoder quality on libjpeg's scale: 0.92 is 92. */
export const jpegQuality = (quality) => Math.min(100, Math.max(0, Math.round(quality * 100)));

/**
 * Writes the read-back of a width × height target as the image file that
 * path names (PNG, JPEG over white, or lossless WebP), with the checks of
 * every native write. Resolves with null.
 */
export async function exportImageFile(path, pixels, width, height, quality) {
  const transfer = await sendBytes(pixels);
  return invoke('export_image_file_bytes', { path, transfer, width, height, quality: jpegQuality(quality) });
}

/**
 * Writes a JPEG file to path from the 4:2:0 planes of a flat image, with
 * the checks of every native write. planes: {width, height, bytes (their
 * size), read(onPlane)}, where read reads them back (resolving when done)
 * and hands each plane to onPlane(bytes, offset) as soon as it is ready, so that it starts on
 * its way while the next one renders.
 */
export async function exportJpegFile(path, planes, quality) {
  // The reservation travels while the first plane renders.
  const reserving = reserveTransfer(planes.bytes);
  reserving.catch(() => {});
  // A failed reservation fails below; each plane is sent once it stands.
  await planes.read((bytes, offset) => reserving.then((transfer) => transfer.send(bytes, offset), () => {}));
  const transfer = await reserving;
  const token = await transfer.done();
  const { width, height } = planes;
  return invoke('export_jpeg_file_bytes', { path, transfer: token, width, height, quality: jpegQuality(quality) });
}

/**
 * The read-back encoded as format ("png", "jpg", "jpeg" or "webp");
 * background "white" composes white behind PNG and WebP too (JPEG always
 * has it). Resolves with {mimeType, bytes}.
 */
export async function encodeImage(pixels, width, height, format, { quality = 0.92, background = 'none' } = {}) {
  const transfer = await sendBytes(pixels);
  const answer = await invoke('encode_image_bytes', {
    transfer, width, height, format, background, quality: jpegQuality(quality),
  });
  return { mimeType: answer.mime_type, bytes: await takeBytes(answer.transfer) };
}

/** One zlib stream of the bytes (a project layer), as a Uint8Array. */
export async function deflateBytes(bytes) {
  const answer = await deflateLimit(async () => invoke('deflate_bytes', { transfer: await sendBytes(bytes), keep: false }));
  return takeBytes(answer.transfer);
}

/**
 * One zlib stream of the bytes, kept on the native side for
 * writeProjectFile: resolves with {byteLength, transfer, bytes()}, bytes()
 * taking it into the page (once; before or after the write).
 */
export async function deflateHeld(bytes) {
  const answer = await deflateLimit(async () => invoke('deflate_bytes', { transfer: await sendBytes(bytes), keep: true }));
  return { byteLength: answer.bytes, transfer: answer.transfer, bytes: () => takeBytes(answer.transfer) };
}

/**
 * Writes a project file to path from its lead (magic, header length and
 * header text) and layer streams kept natively (deflateHeld), with the
 * checks of every native write; the streams never travel up again.
 */
export function writeProjectFile(path, lead, streams) {
  return invoke('write_project_bytes', { path, header: bytesToBase64(lead), layers: streams.map((s) => s.transfer) });
}

// A short byte array (the project's lead) as Standard Base64.
function bytesToBase64(bytes) {
  if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(text);
}
