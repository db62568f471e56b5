// What a JPEG file's marker segments say before its first scan.

const ICC_PROFILE = [0x49, 0x43, 0x43, 0x5f, 0x50, 0x52, 0x4f, 0x46, 0x49, 0x4c, 0x45, 0x00]; // "ICC_PROFILE\0"
const SOI = 0xd8;
const SOS = 0xda;
const APP2 = 0xe2;

// Markers that stand alone, without a length: TEM and RST0-RST7.
const standsAlone = (marker) => marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7);

/**
 * True when bytes (the start of a file) are a JPEG's and reach its first
 * scan without an embedded colour profile; false when a profile comes
 * first, the bytes are no JPEG's, or they end before the scan.
 */
export function isJpegWithoutColourProfile(bytes) {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== SOI) return false;
  let at = 2;
  while (at + 1 < bytes.length) {
    if (bytes[at] !== 0xff) return false;
    const marker = bytes[at + 1];
    if (marker === 0xff) {
      at += 1; // a fill byte
      continue;
    }
    if (marker === SOS) return true;
    if (standsAlone(marker)) {
      at += 2;
      continue;
    }
    if (at + 3 >= bytes.length) return false;
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    if (length < 2) return false;
    const payload = at + 4;
    if (marker === APP2 && ICC_PROFILE.every((byte, i) => bytes[payload + i] === byte)) return false;
    at += 2 + length;
  }
  return false;
}
