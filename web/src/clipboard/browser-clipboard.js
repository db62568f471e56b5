// The page's reads and writes of the desktop clipboard: the native command
// for TIFF images, the web view's asynchronous clipboard for PNG.
export async function readSystemClipboard(invoke, win = window) {
  try {
    const reply = await invoke('read_system_clipboard_image', {});
    if (reply) {
      const straight = Uint8ClampedArray.from(win.atob(reply.rgba), (c) => c.charCodeAt(0));
      if (straight.length === reply.width * reply.height * 4) {
        return { x: 0, y: 0, w: reply.width, h: reply.height, mask: null, straight };
      }
    }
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

export async function decodeClipboardBlob(blob, doc = document) {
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
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height, { colorSpace: 'srgb' });
    return { x: 0, y: 0, w: canvas.width, h: canvas.height, mask: null, straight: data };
  } finally {
    URL.revokeObjectURL(url);
  }
}

export async function writeClipboardPng(clip, win = window) {
  const clipboard = win.navigator.clipboard;
  if (!clipboard?.write || typeof win.ClipboardItem === 'undefined') throw new Error('Clipboard writing unavailable');
  const canvas = win.document.createElement('canvas');
  canvas.width = clip.w;
  canvas.height = clip.h;
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(clip.straight), clip.w, clip.h), 0, 0);
  const png = new Promise((resolve, reject) => {
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('Could not encode clipboard image'))), 'image/png');
  });
  // The item is handed over before the encoding has finished.
  await clipboard.write([new win.ClipboardItem({ 'image/png': png })]);
  return decodeClipboardBlob(await png, win.document);
}
