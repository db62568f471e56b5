// A project file holds at most 512 MiB of layer pixels (width × height × 4
// bytes a layer). Documents may grow beyond it; they can then only be
// exported as images, which the user is told when a layer pushes it over.
import { MAX_PROJECT_PIXEL_BYTES } from '../files/project-file.js';

export const PROJECT_LIMIT_NOTICE =
  'This document now holds more than 512 MiB of layer pixels, so it can no longer be saved as an Oxa Paint project; export it as an image instead.';

export function layerPixelBytes(width, height, layerCount) {
  return width * height * 4 * layerCount;
}

export function passesProjectLimit(width, height, layerCount) {
  return layerPixelBytes(width, height, layerCount) > MAX_PROJECT_PIXEL_BYTES;
}

/** Shows the notice when the document's layers no longer fit a project. */
export function noticeProjectLimit(app) {
  const { width, height } = app.compositor;
  if (passesProjectLimit(width, height, app.layers.length)) app.toast(PROJECT_LIMIT_NOTICE);
}
