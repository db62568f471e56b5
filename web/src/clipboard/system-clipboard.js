// The editor's side of the desktop clipboard: every copy is written there,
// and a paste decides between the editor's own clip (with its mask and
// position) and an image another program put there since.
import { clipFingerprint } from './clip-fingerprint.js';

export class SystemClipboard {
  // read(): a ClipImage, an image blob or null; decode(blob): a ClipImage;
  // write(clip): the ClipImage read back from what was written.
  constructor({ read, decode, write }) {
    this.read = read;
    this.decode = decode;
    this.write = write;
    this.revision = 0;
    // The fingerprint of the image last written, pending while the write
    // runs; null when it failed or nothing was written yet.
    this.baseline = null;
  }

  async readClip() {
    const found = await this.read();
    if (!found) return null;
    return isBlob(found) ? this.decode(found) : found;
  }

  // The new internal clip; resolves whether it reached the system clipboard.
  copied(clip) {
    this.revision += 1;
    let writing;
    try {
      writing = Promise.resolve(this.write(clip));
    } catch (error) {
      writing = Promise.reject(error);
    }
    const written = writing.then((answered) => clipFingerprint(answered ?? clip)).catch(() => null);
    this.baseline = written;
    return written.then((fingerprint) => fingerprint !== null);
  }

  // The clip a paste takes. blob: undefined reads the system clipboard,
  // null reads nothing, a blob is the paste event's image.
  async resolve(internal, blob) {
    const revision = this.revision;
    const baseline = this.baseline;
    try {
      let system = null;
      if (blob === undefined) {
        // A copy still being written would be read as the clipboard's
        // previous image: the read waits for the write.
        await baseline;
        system = await this.readClip();
      }
      else if (blob !== null) system = await this.decode(blob);
      if (this.revision !== revision) return null;
      if (!system) return internal ?? null;
      if (!internal) return system;
      const [written, offered] = await Promise.all([baseline, clipFingerprint(system)]);
      if (this.revision !== revision) return null;
      return written === null || written === offered ? internal : system;
    } catch {
      return this.revision === revision ? internal ?? null : null;
    }
  }
}

function isBlob(value) {
  return typeof Blob !== 'undefined' && value instanceof Blob;
}
