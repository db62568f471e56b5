// Flat image output: straight pixels onto a canvas, encoded by the web
// view, with the native core's lossless WebP encoder as the fallback.
import { exportMimeTypes } from './file-names.js';

// options.nativeWebp: always use the native encoder (the fallback path);
// options.pixels: the canvas's straight RGBA when the caller has it, so the
// fallback does not read it back through the canvas's premultiplied store.
export async function encodeCanvas(canvas, format, quality, { nativeWebp = false, pixels = null } = {}) {
  const type = exportMimeTypes[format];
  if (!(format === 'webp' && nativeWebp)) {
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, type, quality));
    if (blob && blob.type === type) return blob;
  }
  if (format === 'webp') {
    // Loaded here: the core client asks the core for its paper size when loaded.
    const { encodeWebp } = await import('../core/client.js');
    const straight = pixels ?? canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return new Blob([encodeWebp(straight, canvas.width, canvas.height)], { type: 'image/webp' });
  }
  throw new Error(`Could not encode the image as ${format}.`);
}

/** A canvas holding the image data; for JPEG composed over opaque white. */
export function flatCanvas(imageData, format) {
  const canvas = document.createElement('canvas');
  canvas.width = imageData.width;
  canvas.height = imageData.height;
  const context = canvas.getContext('2d');
  context.putImageData(imageData, 0, 0);
  if (format === 'jpg' || format === 'jpeg') {
    context.globalCompositeOperation = 'destination-over';
    context.fillStyle = '#fff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.globalCompositeOperation = 'source-over';
  }
  return canvas;
}
