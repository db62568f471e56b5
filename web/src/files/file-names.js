// What a file's name says: its kind, its save target, and the names that
// saves and exports suggest. The extension alone decides.
export const exportMimeTypes = Object.freeze({ png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', webp: 'image/webp' });

const endsWith = (name, extension) => String(name).toLowerCase().endsWith(extension);
export const isProjectName = (name) => endsWith(name, '.oxap');
export const isExrName = (name) => endsWith(name, '.exr');
export const isPngName = (name) => endsWith(name, '.png');

const OPENABLE = ['.oxap', '.png', '.jpg', '.jpeg', '.webp', '.exr'];
export const isOpenableName = (name) => OPENABLE.some((extension) => endsWith(name, extension));

const SAVE_FORMATS = [['.oxap', 'oxap'], ['.png', 'png'], ['.jpg', 'jpg'], ['.jpeg', 'jpg'], ['.webp', 'webp']];

/** The SaveTarget an opened file gives, or null (no native path, or a format Save cannot write). */
export function nativeFileInfo(file) {
  if (!file?.nativePath) return null;
  const match = SAVE_FORMATS.find(([extension]) => endsWith(file.name, extension));
  return match ? { path: file.nativePath, name: file.name, format: match[1] } : null;
}

const REPLACED_EXTENSION = /\.(oxap|exr|png|jpg|jpeg|webp)$/i;

/** photo.JPEG with "png" gives photo.png; a.txt gives a.txt.png. */
export function suggestedSaveName(name, format) {
  return `${String(name).replace(REPLACED_EXTENSION, '')}.${format}`;
}

/** The MIME type of a name's extension, or "" for other extensions. */
export function mimeTypeOfName(name) {
  const dot = String(name).lastIndexOf('.');
  if (dot < 0) return '';
  return exportMimeTypes[String(name).slice(dot + 1).toLowerCase()] ?? '';
}
