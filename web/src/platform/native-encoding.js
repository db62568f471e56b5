// Flat images and project layers made by the native side on every core,
// off the page's thread: the page sends a render target's raw read-back
// (premultiplied RGBA, bottom row first) as it came from the GPU, and the
// native side turns it straight with the flat-output rounding, composes
// white behind it where asked and encodes it.
import { invoke } from './shell.js';
import { sendBytes, takeBytes } from './file-transfer.js';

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
  const answer = await invoke('deflate_bytes', { transfer: await sendBytes(bytes) });
  return takeBytes(answer.transfer);
}
