// The chunk layer of a PNG file, read from pieces of any size as they
// arrive: the header chunks are checked and kept, the image data is handed
// on without copying. A damaged header is refused; what this decoder does
// not show exactly as the web view does (animated PNGs, bytes that are no
// PNG at all) is reported as unsupported, so that the caller leaves it to
// the web view's own decoder.

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const VALID_DEPTHS = { 0: [1, 2, 4, 8, 16], 2: [8, 16], 3: [1, 2, 4, 8], 4: [8, 16], 6: [8, 16] };
// Header chunks are small; anything this large before the image data is
// not a PNG the editor should hold in memory.
const MAX_KEPT_CHUNK = 1 << 20;

export class PngFormatError extends Error {}
export class PngUnsupportedError extends Error {}

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(parts) {
  let c = 0xffffffff;
  for (const bytes of parts) for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const u32 = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const typeName = (b) => String.fromCharCode(b[0], b[1], b[2], b[3]);

function readHeader(data) {
  if (data.length !== 13) throw new PngFormatError('IHDR has the wrong length');
  const header = {
    width: u32(data, 0),
    height: u32(data, 4),
    bitDepth: data[8],
    colorType: data[9],
    interlace: data[12],
    palette: null,
    transparency: null,
  };
  const depths = VALID_DEPTHS[header.colorType];
  if (!depths || !depths.includes(header.bitDepth)) throw new PngFormatError('bad colour type or bit depth');
  if (data[10] !== 0 || data[11] !== 0 || header.interlace > 1) throw new PngFormatError('bad compression, filter or interlace method');
  if (header.width === 0 || header.height === 0 || header.width > 0x7fffffff || header.height > 0x7fffffff) {
    throw new PngFormatError('bad image size');
  }
  return header;
}

/**
 * events: {header(header), data(bytes)}. header fires once, before the
 * first data, with {width, height, bitDepth, colorType, interlace, palette,
 * transparency}; data gets views of the IDAT payloads, valid only during
 * the call. push throws PngFormatError or PngUnsupportedError.
 */
export class PngChunks {
  constructor(events) {
    this.events = events;
    this.header = null;
    this.headerSent = false;
    this.ended = false;
    this.signatureSeen = 0;
    this.lead = new Uint8Array(8); // length and type of the chunk being read
    this.leadFilled = 0;
    this.remaining = 0; // data bytes of the current chunk still to come
    this.crcLeft = 0;
    this.kept = null; // data of a chunk being kept, with its fill
    this.keptFilled = 0;
    this.crcBytes = new Uint8Array(4);
  }

  push(bytes) {
    let at = 0;
    const n = bytes.length;
    while (at < n && !this.ended) {
      if (this.signatureSeen < 8) {
        // Other bytes under a PNG name are for the web view to recognise.
        if (bytes[at] !== SIGNATURE[this.signatureSeen]) throw new PngUnsupportedError('not a PNG file');
        this.signatureSeen += 1;
        at += 1;
      } else if (this.remaining === 0 && this.crcLeft === 0) {
        const take = Math.min(8 - this.leadFilled, n - at);
        this.lead.set(bytes.subarray(at, at + take), this.leadFilled);
        this.leadFilled += take;
        at += take;
        if (this.leadFilled === 8) this.#beginChunk();
      } else if (this.remaining > 0) {
        const take = Math.min(this.remaining, n - at);
        const part = bytes.subarray(at, at + take);
        if (this.kind === 'IDAT') this.events.data(part);
        else if (this.kept) {
          this.kept.set(part, this.keptFilled);
          this.keptFilled += take;
        }
        this.remaining -= take;
        at += take;
        if (this.remaining === 0) this.crcLeft = 4;
      } else {
        const take = Math.min(this.crcLeft, n - at);
        this.crcBytes.set(bytes.subarray(at, at + take), 4 - this.crcLeft);
        this.crcLeft -= take;
        at += take;
        if (this.crcLeft === 0) this.#endChunk();
      }
    }
  }

  #beginChunk() {
    this.leadFilled = 0;
    const length = u32(this.lead, 0);
    if (length > 0x7fffffff) throw new PngFormatError('bad chunk length');
    this.kind = typeName(this.lead.subarray(4));
    this.type = this.lead.slice(4);
    this.remaining = length;
    this.kept = null;
    this.keptFilled = 0;
    if (!this.header && this.kind !== 'IHDR') throw new PngFormatError('the first chunk is not IHDR');
    if (this.kind === 'IDAT') {
      if (this.header.colorType === 3 && !this.header.palette) throw new PngFormatError('no palette before the image data');
      if (!this.headerSent) {
        this.headerSent = true;
        this.events.header(this.header);
      }
    } else if (this.kind === 'acTL' && !this.headerSent) {
      // Animated: the web view shows the animation's first frame, whose
      // composition this decoder does not reproduce.
      throw new PngUnsupportedError('animated PNG');
    } else if (['IHDR', 'PLTE', 'tRNS'].includes(this.kind) && !this.headerSent) {
      if (length > MAX_KEPT_CHUNK) throw new PngFormatError('header chunk too large');
      this.kept = new Uint8Array(length);
    } else if (!['IEND', 'PLTE'].includes(this.kind) && (this.type[0] & 0x20) === 0) {
      throw new PngFormatError(`unknown critical chunk ${this.kind}`);
    }
    if (length === 0) this.crcLeft = 4;
  }

  #endChunk() {
    const kind = this.kind;
    if (this.kept) {
      const data = this.kept;
      const intact = crc32([this.type, data]) === u32(this.crcBytes, 0);
      if (kind === 'IHDR') {
        if (this.header) throw new PngFormatError('a second IHDR');
        if (!intact) throw new PngFormatError('IHDR is damaged');
        this.header = readHeader(data);
      } else if (kind === 'PLTE') {
        if (!intact) throw new PngFormatError('PLTE is damaged');
        if (data.length % 3 !== 0 || data.length === 0 || data.length > 768) throw new PngFormatError('bad palette');
        if (this.header.colorType === 3 || this.header.colorType === 2 || this.header.colorType === 6) this.header.palette = data;
      } else if (kind === 'tRNS' && intact) {
        // A damaged or misplaced transparency chunk is skipped, as an
        // ancillary chunk is.
        const { colorType } = this.header;
        const fits = (colorType === 3 && this.header.palette && data.length <= this.header.palette.length / 3) ||
          (colorType === 0 && data.length === 2) || (colorType === 2 && data.length === 6);
        if (fits) this.header.transparency = data;
      }
      this.kept = null;
    }
    if (kind === 'IEND') this.ended = true;
  }
}
