// Decoding opened and imported images: the web view's image decoder, or
// three.js's OpenEXR loader for ".exr" files. The size is read and checked
// before pixels are decoded.
import { DataTexture, FloatType, LinearFilter, NearestFilter, NoColorSpace, RGBAFormat, Texture } from 'three';
import { EXRLoader } from 'three/examples/jsm/loaders/EXRLoader.js';
import { isExrName } from './file-names.js';
import { exrDataWindowSize, imageSizeProblem } from './image-size.js';

function refuseOversized(width, height, largestSide) {
  const problem = imageSizeProblem(width, height, largestSide);
  if (problem) throw new Error(problem);
}

// Resolves once the image's header is read: the natural size is known, and
// the pixels are decoded only when the image is first drawn.
export function decodeImageBlob(blob) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(blob);
    const img = new Image();
    img.onload = () => {
      URL.revokeObjectURL(url);
      resolve(img);
    };
    img.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error('Could not decode image'));
    };
    img.src = url;
  });
}

export async function decodeImageFile(file, largestSide) {
  if (isExrName(file.name)) {
    const buffer = await file.arrayBuffer();
    const size = exrDataWindowSize(new Uint8Array(buffer));
    if (size) refuseOversized(size.width, size.height, largestSide);
    const exr = new EXRLoader().setDataType(FloatType).parse(buffer);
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
  const img = await decodeImageBlob(file);
  refuseOversized(img.naturalWidth, img.naturalHeight, largestSide);
  return { kind: 'raster', img, width: img.naturalWidth, height: img.naturalHeight };
}

/** Draws the decoded image into the layer at (0, 0), natural size, and frees its texture. */
export function drawOpenedImage(brushEngine, decoded, layer) {
  const { width, height } = decoded;
  if (decoded.kind === 'exr') {
    try {
      brushEngine.drawHDRTexture(layer, decoded.texture, 0, 0, width, height, 1);
    } finally {
      decoded.texture.dispose();
    }
    return;
  }
  const texture = new Texture(decoded.img);
  texture.minFilter = LinearFilter;
  texture.magFilter = LinearFilter;
  texture.generateMipmaps = false;
  texture.colorSpace = NoColorSpace;
  texture.premultiplyAlpha = false;
  texture.needsUpdate = true;
  try {
    brushEngine.drawTexture(layer, texture, 0, 0, width, height);
  } finally {
    texture.dispose();
  }
}
