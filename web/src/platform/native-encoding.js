// Flat images and project layers made by the native side on every core,
// off the page's thread: the page sends a render target's raw read-back
// (premultiplied RGBA, bottom row first) as it came from the GPU, and the
// native side turns it straight with the flat-output rounding, composes
// white behind it where asked and encodes it.
import { invoke } from './shell.js';
import { dropTransfer, reserveTokens, sendBytes, sendReserved, takeBytes } from './file-transfer.js';
import { createLimit } from './limit.js';
import { nextTask } from './next-frame.js';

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
 * the checks of every native write. planes: {width, height, bandRows,
 * bandSizes, readBand(band), release()} (engine/jpeg-planes.js), already
 * drawn: while the GPU finishes them the bands' transfers are reserved
 * and the command started, which encodes each band as soon as it arrives,
 * and each band is sent as soon as it is read back. Resolves with null.
 */
export async function exportJpegFile(path, planes, quality) {
  const tokens = [];
  try {
    tokens.push(...(await reserveTokens(planes.bandSizes)));
    const { width, height, bandRows } = planes;
    const writing = invoke('export_jpeg_file_bytes', {
      path, bands: tokens, band_rows: bandRows, width, height, quality: jpegQuality(quality),
    });
    // A refused write drops the bands, so sends into them fail after it:
    // the command's reason is the one to report.
    writing.catch(() => {});
    // The page's thread lets each band's send start before it reads back
    // the next one.
    const sends = [];
    for (const [band, token] of tokens.entries()) {
      if (band > 0) await nextTask();
      const sent = sendReserved(token, planes.readBand(band));
      sent.catch(() => dropTransfer(token));
      sends.push(sent);
    }
    const [written, sent] = await Promise.allSettled([writing, Promise.all(sends)]);
    if (written.status === 'rejected') throw written.reason;
    if (sent.status === 'rejected') throw sent.reason;
    return written.value;
  } catch (error) {
    // What the command has not taken yet must not wait for bands that never come.
    for (const token of tokens) dropTransfer(token);
    throw error;
  } finally {
    planes.release();
  }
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
