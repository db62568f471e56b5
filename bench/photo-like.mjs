// Deterministic photo-like pixels for the file benchmarks: smooth shading
// over several octaves of value noise, hard-edged regions and fine grain, so
// PNG, JPEG, WebP and zlib see content with a photo's statistics. Integer
// arithmetic only, so node and the page make the same bytes from the same
// source text (`photoLikeSource`).

/**
 * Opaque RGBA, width × height × 4 bytes; seed picks the picture. Opaque, so
 * the bytes are the same premultiplied or straight.
 */
export function photoLike(width, height, seed = 1) {
  const hash = (x, y, s) => {
    let h = (Math.imul(x, 374761393) + Math.imul(y, 668265263) + Math.imul(s, 1442695041)) | 0;
    h = Math.imul(h ^ (h >>> 13), 1274126177);
    return (h ^ (h >>> 16)) >>> 0;
  };
  // Octaves of value noise: cell size in pixels and amplitude (a power of 2
  // cell keeps the interpolation in integers).
  const octaves = [[9, 64], [7, 40], [5, 30], [3, 24], [1, 16]];
  const grids = octaves.map(([shift], o) => {
    const cols = (width >> shift) + 2;
    const rows = (height >> shift) + 2;
    const grid = new Int16Array(cols * rows * 3);
    for (let j = 0; j < rows; j++) {
      for (let i = 0; i < cols; i++) {
        for (let c = 0; c < 3; c++) grid[(j * cols + i) * 3 + c] = (hash(i, j, seed * 16 + o * 4 + c) & 255) - 128;
      }
    }
    return { shift, cols, grid };
  });
  // Hard-edged regions: the coarse octave's first channel, banded; each band
  // shifts the colour by its own amount.
  const bandShift = new Int16Array(64 * 3);
  for (let i = 0; i < bandShift.length; i++) bandShift[i] = (hash(i, 7, seed) % 61) - 30;

  const out = new Uint8Array(width * height * 4);
  const line = grids.map(({ cols }) => new Int32Array(cols * 3));
  for (let y = 0; y < height; y++) {
    // Each octave's grid rows interpolated to this row, ×256.
    grids.forEach(({ shift, cols, grid }, o) => {
      const j = y >> shift;
      const fy = ((y & ((1 << shift) - 1)) << 8) >> shift;
      const row = line[o];
      for (let k = 0; k < cols * 3; k++) {
        const a = grid[j * cols * 3 + k];
        const b = grid[(j + 1) * cols * 3 + k];
        row[k] = a * (256 - fy) + b * fy;
      }
    });
    for (let x = 0; x < width; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      let band = 0;
      for (let o = 0; o < grids.length; o++) {
        const { shift } = grids[o];
        const i = x >> shift;
        const fx = ((x & ((1 << shift) - 1)) << 8) >> shift;
        const row = line[o];
        const amp = octaves[o][1];
        const k = i * 3;
        const vr = (row[k] * (256 - fx) + row[k + 3] * fx) >> 16;
        const vg = (row[k + 1] * (256 - fx) + row[k + 4] * fx) >> 16;
        const vb = (row[k + 2] * (256 - fx) + row[k + 5] * fx) >> 16;
        if (o === 0) band = (vr + 128) >> 4;
        r += (vr * amp) >> 7;
        g += (vg * amp) >> 7;
        b += (vb * amp) >> 7;
      }
      const grain = hash(x, y, seed + 99);
      const p = (y * width + x) * 4;
      const lum = (r * 5 + g * 9 + b * 2) >> 4;
      const v = 118 + lum;
      out[p] = Math.max(0, Math.min(255, v + ((r - lum) >> 1) + bandShift[band * 3] + (grain & 7) - 3));
      out[p + 1] = Math.max(0, Math.min(255, v + ((g - lum) >> 1) + bandShift[band * 3 + 1] + ((grain >>> 3) & 7) - 3));
      out[p + 2] = Math.max(0, Math.min(255, v + ((b - lum) >> 1) + bandShift[band * 3 + 2] + ((grain >>> 6) & 7) - 3));
      out[p + 3] = 255;
    }
  }
  return out;
}

// Layer `index` of a layered picture: the first layer is the picture
// itself; every later one a copy moved by whole rows and columns (wrapping)
// that covers only a quarter of the canvas, transparent elsewhere, as the
// upper layers of a real document mostly are.
export function layerPicture(pixels, width, height, index) {
  if (index === 0) return pixels;
  const out = new Uint8Array(pixels.length);
  const dx = (index * 509) % width;
  const dy = (index * 257) % height;
  const left = (index * 743) % (width >> 1);
  const top = (index * 419) % (height >> 1);
  for (let y = top; y < top + (height >> 1); y++) {
    const from = (((y + dy) % height) * width + left) * 4;
    const to = (y * width + left) * 4;
    for (let x = 0; x < width >> 1; x++) {
      const source = from + (((left + x + dx) % width) - left) * 4;
      out[to + x * 4] = pixels[source];
      out[to + x * 4 + 1] = pixels[source + 1];
      out[to + x * 4 + 2] = pixels[source + 2];
      out[to + x * 4 + 3] = pixels[source + 3];
    }
  }
  return out;
}

// The page gets the same functions as source text.
export const photoLikeSource = `const photoLike = ${photoLike.toString()};\nconst layerPicture = ${layerPicture.toString()};`;
