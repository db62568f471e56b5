// Opened images keep exactly the pixels that the web view's decoder gives:
// each file is opened through MCP open_image (PNG files decode on the file
// workers) and its layer compared with what the page's earlier path makes
// of the same bytes in the same run (an <img> uploaded to WebGL and drawn
// with drawTexture). JPEG may differ by 1; every other format not at all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { connectStdio } from './harness/mcp.mjs';
import { PNG_KINDS, pngFile } from '../web/support/png-fixtures.mjs';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxa-opened-'));
let client;
const cleanups = [];
before(async () => {
  pilFiles();
  ({ client } = await connectStdio({ after: (fn) => cleanups.push(fn) }));
});
after(async () => {
  for (const fn of cleanups.reverse()) await fn();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function tool(name, args) {
  const reply = await client.callTool({ name, arguments: args }, undefined, { timeout: 60000 });
  const text = reply.content?.[0]?.text ?? '';
  if (reply.isError) throw new Error(`${name}: ${text}`);
  return text;
}
const page = async (code) => JSON.parse(await tool('run_js', { code })).result;

// The earlier path, kept here: decode the bytes in an <img>, upload it as
// a texture without colour conversion or premultiplication, draw it into
// an empty layer of the given size, and compare that layer with the
// active one. Answers {size, differing, worst}.
const compareWithEarlierPath = (bytes, width, height) => `
  const img = new Image();
  img.src = URL.createObjectURL(new Blob([Uint8Array.fromBase64(${JSON.stringify(bytes.toString('base64'))})]));
  await img.decode();
  const layer = app.activeLayer();
  const Texture = layer.target.texture.constructor;
  const texture = new Texture(img);
  texture.minFilter = texture.magFilter = 1006; // LinearFilter
  texture.generateMipmaps = false;
  texture.colorSpace = '';
  texture.premultiplyAlpha = false;
  texture.needsUpdate = true;
  const reference = new layer.constructor(app.compositor, 'reference', ${width}, ${height});
  app.brushEngine.drawTexture(reference, texture, 0, 0, img.naturalWidth, img.naturalHeight);
  const expected = app.compositor.readPixels(reference.target);
  const found = app.compositor.readPixels(layer.target);
  texture.dispose();
  reference.dispose();
  let differing = 0, worst = 0;
  for (let i = 0; i < expected.length; i++) {
    const d = Math.abs(expected[i] - found[i]);
    if (d) { differing += 1; worst = Math.max(worst, d); }
  }
  return { size: [layer.target.width, layer.target.height], natural: [img.naturalWidth, img.naturalHeight], differing, worst };`;

// Files PIL writes: JPEG (turned by their EXIF orientation, with full
// chroma, progressive, of a larger odd size, and one whose colour profile
// gives red and blue each other's primaries), WebP lossless with alpha and
// lossy, BMP of 24 and 32 bits, GIF with a transparent index.
// Semi-transparent colours where the format has alpha.
function pilFiles() {
  const script = `import sys
from PIL import Image, ImageCms
folder = sys.argv[1]
def swapped_primaries():
    icc = bytearray(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes())
    icc[84:100] = bytes(16)
    count = int.from_bytes(icc[128:132], 'big')
    tags = {bytes(icc[132 + 12 * i:136 + 12 * i]): 132 + 12 * i for i in range(count)}
    red, blue = tags[b'rXYZ'], tags[b'bXYZ']
    icc[red + 4:red + 12], icc[blue + 4:blue + 12] = icc[blue + 4:blue + 12], icc[red + 4:red + 12]
    return bytes(icc)
w, h = 23, 17
rgba = Image.new('RGBA', (w, h))
rgba.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * y * 7) % 256, (x * 29 + y * 13) % 256) for y in range(h) for x in range(w)])
rgb = rgba.convert('RGB')
rgb.save(folder + '/plain.jpg', quality=85)
exif = Image.Exif(); exif[0x0112] = 6
rgb.save(folder + '/turned.jpg', quality=85, exif=exif.tobytes())
exif[0x0112] = 3
rgb.save(folder + '/upside-down.jpg', quality=85, exif=exif.tobytes())
rgb.save(folder + '/full-chroma.jpg', quality=90, subsampling=0)
rgb.save(folder + '/progressive.jpg', quality=85, progressive=True)
rgb.save(folder + '/profiled.jpg', quality=85, icc_profile=swapped_primaries())
big = Image.new('RGB', (301, 203))
big.putdata([((x * 3 + y) % 256, (x * y) % 256, (x + y * 5) % 256) for y in range(203) for x in range(301)])
big.save(folder + '/larger.jpg', quality=92)
rgba.save(folder + '/lossless.webp', lossless=True)
rgb.save(folder + '/lossy.webp', quality=70)
rgb.save(folder + '/colour.bmp')
rgba.save(folder + '/alpha.bmp')
gif = rgb.quantize(64)
gif.info['transparency'] = 3
gif.save(folder + '/palette.gif', transparency=3)
`;
  execFileSync('/usr/bin/python3', ['-c', script, folder]);
}

const tolerance = (name) => (/\.jpg$/.test(name) ? 1 : 0);

test('opened images equal the web view\'s own decode, byte for byte (JPEG within 1)', async () => {
  const files = ['plain.jpg', 'turned.jpg', 'upside-down.jpg', 'full-chroma.jpg', 'progressive.jpg', 'profiled.jpg', 'larger.jpg', 'lossless.webp', 'lossy.webp', 'colour.bmp', 'alpha.bmp', 'palette.gif'];
  for (const [kind, image] of Object.entries(PNG_KINDS)) {
    const name = `${kind.replace(/[^a-z0-9]+/gi, '-')}.png`;
    fs.writeFileSync(path.join(folder, name), pngFile(image));
    files.push(name);
  }
  for (const name of files) {
    const file = path.join(folder, name);
    await tool('open_image', { path: file });
    const { size, natural, differing, worst } = await page(compareWithEarlierPath(fs.readFileSync(file), 'app.compositor.width', 'app.compositor.height'));
    assert.deepEqual(size, natural, `${name}: the document has the image's size`);
    assert.ok(worst <= tolerance(name), `${name}: ${differing} channel values differ, by up to ${worst}`);
  }
  // EXIF orientation 6 turns the 23 × 17 picture upright.
  await tool('open_image', { path: path.join(folder, 'turned.jpg') });
  assert.deepEqual(await page('return [app.compositor.width, app.compositor.height];'), [17, 23]);
});

test('an imported PNG or JPEG larger than the canvas keeps its top-left part, as drawn before', async () => {
  const png = path.join(folder, 'import.png');
  fs.writeFileSync(png, pngFile(PNG_KINDS['RGBA 8-bit, semi-transparent']));
  for (const file of [png, path.join(folder, 'larger.jpg')]) {
    await page('app.newDocument(8, 5, { background: "none" }); return null;');
    await tool('open_image', { path: file, as: 'layer' });
    const { size, differing } = await page(compareWithEarlierPath(fs.readFileSync(file), 8, 5));
    assert.deepEqual(size, [8, 5]);
    assert.equal(differing, 0, path.basename(file));
  }
});

// sha-256 of each layer's raw read-back with its properties, bottom first.
const LAYERS = `
  const out = [];
  for (const layer of app.layers) {
    const bytes = app.compositor.readPixels(layer.target);
    const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
    out.push([layer.name, layer.visible, layer.opacity, layer.blendMode, digest]);
  }
  return { size: [app.compositor.width, app.compositor.height], active: app.activeIndex, layers: out };`;

test('a project saved by the writer opens to the same layers', async () => {
  // Four layers of painted, partly transparent pixels with every kind of property.
  const written = await page(`
    app.newDocument(301, 203);
    const props = [[], ['Hidden', false, 0.35, 11], ['Multiply', true, 1, 1], ['Soft', true, 0.5, 9]];
    props.forEach(([name, visible, opacity, blendMode], i) => {
      const layer = i === 0 ? app.layers[0] : app.addLayer(name);
      if (i > 0) Object.assign(layer, { visible, opacity, blendMode });
      for (let k = 0; k < 12; k++) {
        app.brushEngine.fillEllipse(layer, (k * 53 + i * 31) % 301, (k * 37 + i * 17) % 203, 20 + k * 3, 15 + k * 2,
          { r: (k % 5) / 4, g: (i % 3) / 2, b: 0.3, a: 0.2 + (k % 4) / 5 });
      }
    });
    app.activeIndex = 2;
    const blob = await app.files.writeProject(app);
    return [...new Uint8Array(await blob.arrayBuffer())].map((b) => String.fromCharCode(b)).join('');`);
  const expected = await page(LAYERS);
  const file = path.join(folder, 'layers.oxap');
  fs.writeFileSync(file, Buffer.from(written, 'latin1'));
  await page('app.newDocument(10, 10); return null;');
  await tool('open_image', { path: file });
  assert.deepEqual(await page(LAYERS), expected);
});
