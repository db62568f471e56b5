// Decoding opened and imported images. PNG files are decoded on the file
// workers straight into layer pixels, ".exr" files there by three.js's
// OpenEXR loader, other formats by the web view's image decoder. Sizes are read
// and checked before pixels are decoded, and an image is decoded
// completely before anything uses it: the web process does not survive
// handing WebGL an image whose decode failed.
import { DataTexture, FloatType, LinearFilter, NearestFilter, NoColorSpace, RGBAFormat, Texture } from 'three';
import { uploadIntoTarget } from '../engine/pixel-upload.js';
import { uploadOpaqueImageIntoTarget } from '../engine/opaque-image-upload.js';
import { isExrName } from './file-names.js';
import { imageSizeProblem } from './image-size.js';
import { isJpegWithoutColourProfile } from './jpeg-markers.js';
import { fileOf, startPngDecode } from './file-loading.js';
import { runFileJob } from './file-workers.js';
import { nextFrame } from '../platform/next-frame.js';

const DECODE_FAILED = 'Could not decode image';

function refuseOversized(width, height, largestSide) {
  const problem = imageSizeProblem(width, height, largestSide);
  if (problem) throw new Error(problem);
}

// Resolves once the whole image is decoded; a header that loads over data
// that cannot be decoded rejects like any other failure. onLoad(img) hears
// of the image once its size is known, before its pixels are decoded.
function decodeImageBlob(blob, onLoad = () => {}) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(blob);
    const img = new Image();
    const fail = () => {
      URL.revokeObjectURL(url);
      reject(new Error(DECODE_FAILED));
    };
    img.onload = () => {
      onLoad(img);
      img.decode().then(() => {
        URL.revokeObjectURL(url);
        resolve(img);
      }, fail);
    };
    img.onerror = fail;
    img.src = url;
  });
}

// The loader runs on a file worker: it walks every sample in script.
async function decodeExr(file, largestSide) {
  let exr;
  try {
    exr = await runFileJob({ type: 'exr', source: { blob: file }, largestSide });
  } catch (error) {
    throw new Error(error.message);
  }
  refuseOversized(exr.width, exr.height, largestSide);
  const texture = new DataTexture(exr.data, exr.width, exr.height, exr.format ?? RGBAFormat, FloatType);
  texture.minFilter = NearestFilter;
  texture.magFilter = NearestFilter;
  texture.generateMipmaps = false;
  texture.colorSpace = NoColorSpace;
  texture.flipY = false;
  texture.needsUpdate = true;
  return { kind: 'exr', texture, width: exr.width, height: exr.height };
}

function rasterTexture(img) {
  const texture = new Texture(img);
  texture.minFilter = LinearFilter;
  texture.magFilter = LinearFilter;
  texture.generateMipmaps = false;
  texture.colorSpace = NoColorSpace;
  texture.premultiplyAlpha = false;
  texture.needsUpdate = true;
  return texture;
}

// The marker segments before a JPEG's first scan: an EXIF block may take
// up to 64 KiB, and a few more segments come before the scan.
const JPEG_LEAD_BYTES = 256 * 1024;

// With a renderer, the decoded image is uploaded here, and the window gets
// a frame before the drawing that follows: the upload of a large image
// decodes it once more on the page's thread. A JPEG without a colour
// profile is uploaded by the drawing instead, from the decode already made.
// The size is told while the pixels are decoded.
async function decodeRaster(file, largestSide, { renderer, onSize }) {
  const lead = new Uint8Array(await file.slice(0, JPEG_LEAD_BYTES).arrayBuffer());
  const sized = ({ naturalWidth: width, naturalHeight: height }) => {
    if (!imageSizeProblem(width, height, largestSide)) onSize(width, height);
  };
  const img = await decodeImageBlob(file, sized);
  refuseOversized(img.naturalWidth, img.naturalHeight, largestSide);
  const decoded = { kind: 'raster', img, width: img.naturalWidth, height: img.naturalHeight };
  decoded.profileFreeJpeg = isJpegWithoutColourProfile(lead);
  if (renderer && !decoded.profileFreeJpeg) {
    decoded.texture = rasterTexture(img);
    renderer.initTexture(decoded.texture);
    await nextFrame();
  }
  return decoded;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

async function startsLikePng(file) {
  const lead = new Uint8Array(await file.slice(0, 8).arrayBuffer());
  return lead.length === 8 && PNG_SIGNATURE.every((byte, i) => lead[i] === byte);
}

/**
 * PNG pixels from the file workers: {kind: "pixels", width, height, pixels}
 * (premultiplied RGBA, bottom row first), or null when the web view must
 * decode this file (an animated PNG). job: what startPngDecode answered for
 * a decode of the same file started while its bytes arrived (file is not
 * read then).
 * onSize(width, height) hears the size once the decode is well under way.
 */
async function decodePngPixels(file, largestSide, job = null, onSize = () => {}) {
  let waiting = true;
  const sized = ({ width, height }) => {
    if (waiting && !imageSizeProblem(width, height, largestSide)) onSize(width, height);
  };
  let result;
  try {
    const started = job ?? startPngDecode({ source: { blob: file }, name: file.name, largestSide });
    started.begun.then(sized, () => {});
    result = await started.decode;
  } catch (error) {
    if (error.kind === 'unsupported') return null;
    if (error.kind === 'refused' || error.kind === 'transfer') throw new Error(error.message);
    throw new Error(DECODE_FAILED);
  } finally {
    waiting = false;
  }
  return { kind: 'pixels', width: result.width, height: result.height, pixels: result.pixels };
}

/**
 * A DecodedImage of the file: {kind: "pixels" | "raster" | "exr", width,
 * height, ...}. options: pngJob, a PNG decode of this file already under
 * way; onSize(width, height), told the size of an image within the limits
 * (not an OpenEXR one) while its pixels are decoded; renderer, to upload a raster image with.
 */
export async function decodeImageFile(file, largestSide, { pngJob = null, onSize = () => {}, renderer = null } = {}) {
  if (pngJob) {
    const pixels = await decodePngPixels(null, largestSide, pngJob, onSize);
    if (pixels) return pixels;
  }
  // The decodes below need the file's bytes.
  const whole = await fileOf(file);
  if (isExrName(whole.name)) return decodeExr(whole, largestSide);
  if (!pngJob && (await startsLikePng(whole))) {
    const pixels = await decodePngPixels(whole, largestSide, null, onSize);
    if (pixels) return pixels;
  }
  return decodeRaster(whole, largestSide, { renderer, onSize });
}

/** Draws the decoded image into the (empty) layer at (0, 0), natural size, and frees what it made. */
export function drawOpenedImage(brushEngine, decoded, layer) {
  const { width, height } = decoded;
  if (decoded.kind === 'pixels') {
    uploadIntoTarget(layer.compositor.renderer, layer.target, decoded.pixels, width, height);
    return;
  }
  if (decoded.kind === 'exr') {
    try {
      brushEngine.drawHDRTexture(layer, decoded.texture, 0, 0, width, height, 1);
    } finally {
      decoded.texture.dispose();
    }
    return;
  }
  const { target } = layer;
  if (decoded.profileFreeJpeg && target.width === width && target.height === height) {
    uploadOpaqueImageIntoTarget(layer.compositor.renderer, target, decoded.img);
    return;
  }
  const texture = decoded.texture ?? rasterTexture(decoded.img);
  try {
    brushEngine.drawTexture(layer, texture, 0, 0, width, height);
  } finally {
    texture.dispose();
  }
}
