// The page's one way to the native file commands. Every file that reaches
// or leaves the page passes through here, so a faster transport for the
// bytes replaces only this module.
import { invoke as shellInvoke } from '../platform/shell.js';
import * as rawFiles from '../platform/image-files.js';
import * as encoders from '../platform/native-encoding.js';
import { loadTransferredFile } from './file-loading.js';

// Standard Base64 to bytes without a per-character loop in script.
export async function base64ToBytesFast(text) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
  const response = await fetch(`data:application/octet-stream;base64,${text}`);
  return new Uint8Array(await response.arrayBuffer());
}

// Bytes (a Blob) to Standard Base64, through the engine's own encoder.
export function blobToBase64(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(new Error('Could not read the encoded image.'));
    reader.readAsDataURL(blob);
  });
}

/** An ImageFileRecord as a file object carrying its nativePath; null stays null. */
export async function recordToFile(record) {
  if (!record) return null;
  const bytes = record.data instanceof ArrayBuffer || ArrayBuffer.isView(record.data)
    ? record.data
    : await base64ToBytesFast(record.data ?? '');
  const file = new File([bytes], record.name, { type: '' });
  file.nativePath = record.path;
  return file;
}

// With the shell's own invoke the file bytes travel raw over the file
// transfer scheme, read (and, for PNG images and projects, decoded) off the
// page's thread, and flat images and project layers are encoded natively
// (exportImageFile, exportJpegFile, encodeImage, deflateLayers, and for a
// project written natively deflateLayersHeld and writeProjectFile); an
// injected invoke (tests, other hosts) gets the commands that carry Base64
// in their JSON and none of the native encoders, so its callers use the web
// view's.
export function createNativeFiles(invoke = shellInvoke) {
  if (invoke === shellInvoke) {
    const load = (record) => record && loadTransferredFile({
      token: record.transfer, size: record.size, name: record.name, nativePath: record.path,
    });
    return {
      pickImageFile: async (projects = true) => load(await rawFiles.pickImageFile(projects)),
      readNativeFile: async (path) => load(await rawFiles.readImageFile(path)),
      chooseImageFile: (suggestedName, format) => rawFiles.chooseImageFile(suggestedName, format),
      writeImageFile: (path, blob) => rawFiles.writeImageFile(path, blob),
      takeOpenFiles: () => invoke('take_open_files', {}),
      exportImageFile: encoders.exportImageFile,
      exportJpegFile: encoders.exportJpegFile,
      encodeImage: encoders.encodeImage,
      deflateLayers: (layers) => Promise.all(layers.map((bytes) => encoders.deflateBytes(bytes))),
      deflateLayersHeld: (layers) => Promise.all(layers.map((bytes) => encoders.deflateHeld(bytes))),
      writeProjectFile: encoders.writeProjectFile,
    };
  }
  return {
    async pickImageFile(projects = true) {
      return recordToFile(await invoke('pick_image_file', { projects }));
    },
    async readNativeFile(path) {
      return recordToFile(await invoke('read_image_file', { path }));
    },
    // The record (path, name, format) the save dialog answered, or null.
    chooseImageFile(suggestedName, format) {
      return invoke('choose_image_file', { suggestedName, format });
    },
    async writeImageFile(path, blob) {
      const data = await blobToBase64(blob);
      return invoke('write_image_file', { data, path });
    },
    takeOpenFiles() {
      return invoke('take_open_files', {});
    },
  };
}
