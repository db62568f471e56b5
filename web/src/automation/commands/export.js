// export: the composite or one layer, optionally a region, scaled down to
// max_size, encoded as PNG, JPEG or WebP.
import { requireInteger, requireNumber, requireOneOf, layerArgument } from '../argument-checks.js';
import { exportMimeTypes } from '../../files/file-names.js';
import { encodeCanvas } from '../../files/image-output.js';
import { readStraightImage } from '../../files/straight-image.js';
import { blobToBase64 } from '../../files/native-files.js';

const roundHalfUp = (value) => Math.floor(value + 0.5);
const absent = (value) => value === undefined || value === null || value === 0 || value === false || value === '';

function exportRegion(region, width, height) {
  if (region == null) return { x: 0, y: 0, width, height };
  const x = requireInteger(region.x, 'region.x', 0, width - 1);
  const y = requireInteger(region.y, 'region.y', 0, height - 1);
  const w = requireInteger(region.width, 'region.width', 1, width - x);
  const h = requireInteger(region.height, 'region.height', 1, height - y);
  return { x, y, width: w, height: h };
}

export function exportCommand({ app, hooks }) {
  return async (args) => {
    const format = requireOneOf(args.format ?? 'png', 'format', Object.keys(exportMimeTypes));
    const jpeg = format === 'jpg' || format === 'jpeg';
    const background = requireOneOf(args.background ?? (jpeg ? 'white' : 'transparent'), 'background', ['transparent', 'white', 'checker']);
    const { compositor } = app;
    let source;
    if (args.layer !== undefined) {
      source = layerArgument(app, args.layer).layer.target;
    } else {
      source = compositor.composite(app.layers, { background: background === 'transparent' ? 'none' : background });
    }
    // The composite replaced what the screen shows until the next frame.
    app.requestRender();
    const fillWhite = jpeg || (args.layer !== undefined && background === 'white');

    const region = exportRegion(args.region, source.width, source.height);
    const scale = absent(args.max_size)
      ? 1
      : Math.min(1, requireInteger(args.max_size, 'max_size', 16, 8192) / Math.max(region.width, region.height));
    const width = Math.max(1, roundHalfUp(region.width * scale));
    const height = Math.max(1, roundHalfUp(region.height * scale));

    // Unscaled output is the region's own pixels: the native encoders make
    // it from the raw read-back, with the flat-output rounding (a canvas
    // would premultiply the pixels again). Scaled output needs the canvas's
    // smoothing.
    const encodeNatively = hooks.files?.encodeReadBack;
    if (encodeNatively && width === region.width && height === region.height) {
      const raw = compositor.readRegionPixels(source, region.x, region.y, region.width, region.height);
      const quality = requireNumber(args.quality ?? 0.92, 'quality', 0, 1);
      const encoded = await encodeNatively(raw, width, height, format, { quality, background: fillWhite ? 'white' : 'none' });
      const base64 = await blobToBase64(new Blob([encoded.bytes], { type: encoded.mimeType }));
      return { mime_type: encoded.mimeType, base64, width, height, source: region };
    }

    const image = readStraightImage(compositor, source);
    const whole = document.createElement('canvas');
    whole.width = image.width;
    whole.height = image.height;
    whole.getContext('2d').putImageData(image, 0, 0);
    const unchanged = width === image.width && height === image.height && !fillWhite;
    const canvas = unchanged ? whole : drawnRegion(whole, region, width, height, fillWhite);
    const quality = requireNumber(args.quality ?? 0.92, 'quality', 0, 1);
    const pixels = unchanged && format === 'webp' ? image.data : null;
    const blob = await encodeCanvas(canvas, format, quality, { nativeWebp: app.files?.options.nativeWebp, pixels });
    return { mime_type: blob.type, base64: await blobToBase64(blob), width, height, source: region };
  };
}

function drawnRegion(whole, region, width, height, fillWhite) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (fillWhite) {
    context.fillStyle = '#fff';
    context.fillRect(0, 0, width, height);
  }
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(whole, region.x, region.y, region.width, region.height, 0, 0, width, height);
  return canvas;
}
