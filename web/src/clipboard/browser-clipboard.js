// The page's reads and writes of the desktop clipboard. The native side
// does both: a copy is offered there as a PNG encoded from the clip's own
// straight pixels, and an image on the clipboard (PNG, else TIFF) is
// decoded there exactly. Pixels and files travel as raw bytes over the
// transfer scheme. The web view's asynchronous clipboard stays the reading
// fallback, and its decoder the one for images the native side cannot read.
//
// native: { invoke, sendBytes, takeBytes } (platform/shell.js and
// platform/file-transfer.js).

const WRITING_UNAVAILABLE = 'Clipboard writing unavailable';
const COULD_NOT_ENCODE = 'Could not encode clipboard image';

// A native image answer {width, height, transfer} as a ClipImage at (0, 0)
// without mask; null for no image.
async function clipFromAnswer(answer, takeBytes) {
  if (!answer) return null;
  const bytes = await takeBytes(answer.transfer, answer.width * answer.height * 4);
  const straight = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, bytes.length);
  return { x: 0, y: 0, w: answer.width, h: answer.height, mask: null, straight };
}

export async function readSystemClipboard(native, win = window) {
  try {
    const clip = await clipFromAnswer(await native.invoke('read_system_clipboard_image', {}), native.takeBytes);
    if (clip) return clip;
  } catch {
    // Falls through to the web view's own clipboard.
  }
  const clipboard = win.navigator.clipboard;
  if (!clipboard?.read) throw new Error('Clipboard reading unavailable');
  for (const item of await clipboard.read()) {
    const type = item.types.includes('image/png') ? 'image/png' : item.types.find((t) => t.startsWith('image/'));
    if (type) return item.getType(type);
  }
  return null;
}

// The web view's decoder: straight pixels through a canvas, which is exact
// only for opaque images.
async function decodeInCanvas(blob, doc) {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = doc.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    const { width, height } = canvas;
    const { data } = context.getImageData(0, 0, width, height, { colorSpace: 'srgb' });
    // The canvas's pixels go now, not when it is collected.
    canvas.width = 0;
    canvas.height = 0;
    return { x: 0, y: 0, w: width, h: height, mask: null, straight: data };
  } finally {
    URL.revokeObjectURL(url);
  }
}

const NATIVE_TYPES = new Set(['image/png', 'image/tiff']);

// PNG and TIFF are decoded natively, exactly; other images, and those the
// native side cannot read, by the web view.
export async function decodeClipboardBlob(blob, doc = document, native = null) {
  if (native && NATIVE_TYPES.has(blob.type)) {
    try {
      const transfer = await native.sendBytes(new Uint8Array(await blob.arrayBuffer()));
      const clip = await clipFromAnswer(await native.invoke('decode_clipboard_image', { transfer }), native.takeBytes);
      if (clip) return clip;
    } catch {
      // The web view's decoder below.
    }
  }
  return decodeInCanvas(blob, doc);
}

// Resolves with the ClipImage that the offered PNG decodes to: the PNG is
// lossless, so that is the clip's own pixels (shared, not copied; clips are
// never changed in place). Writes take the clipboard in the order of the
// copies: each starts when the one before has ended, so a large copy still
// being encoded cannot replace a later one.
let lastWrite = Promise.resolve();
export function writeClipboardPng(clip, native) {
  const write = lastWrite.then(() => offerClip(clip, native));
  lastWrite = write.catch(() => {});
  return write;
}

async function offerClip(clip, native) {
  let transfer;
  try {
    transfer = await native.sendBytes(clip.straight);
  } catch {
    throw new Error(WRITING_UNAVAILABLE);
  }
  try {
    await native.invoke('write_system_clipboard_image', { transfer, width: clip.w, height: clip.h });
  } catch (error) {
    throw new Error(error?.message === COULD_NOT_ENCODE ? COULD_NOT_ENCODE : WRITING_UNAVAILABLE);
  }
  return { x: 0, y: 0, w: clip.w, h: clip.h, mask: null, straight: clip.straight };
}
