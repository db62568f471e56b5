// Copy, copy merged and cut of the selection: the clip becomes the
// editor's own clipboard and is written to the desktop's as PNG.
import { clipIsEmpty, eraseSelection, readLayerSelection, readMergedSelection } from '../selection/selection-pixels.js';

const NOTHING_SELECTED = 'Nothing to copy — make a selection first (S, K or W)';
const EMPTY_SELECTION = 'Copy failed — the selection is empty';
const WRITE_FAILED = 'Copied inside OxaPaint — system clipboard unavailable; try Copy again';

export function installCopyAndCut(app) {
  app.writeSystemClipboard = (clip) => {
    app.systemClipboard.copied(clip).then((written) => {
      if (!written && app.clipboard === clip) app.toast(WRITE_FAILED);
    });
  };

  app.copySelection = ({ merged = false } = {}) => {
    const layer = app.activeLayer();
    if (!layer) return false;
    const selection = app.selection;
    if (!selection) {
      app.toast(NOTHING_SELECTED);
      return false;
    }
    let clip;
    let usedMerged = false;
    if (merged) {
      clip = readMergedSelection(app.compositor, app.layers, selection);
    } else {
      clip = readLayerSelection(app.compositor, layer, selection);
      if (clip && clipIsEmpty(clip)) {
        const composite = readMergedSelection(app.compositor, app.layers, selection);
        app.requestRender();
        if (composite && !clipIsEmpty(composite)) {
          clip = composite;
          usedMerged = true;
        }
      }
    }
    if (!clip) {
      app.toast(EMPTY_SELECTION);
      return false;
    }
    app.clipboard = clip;
    app.writeSystemClipboard(clip);
    const size = `${clip.w} × ${clip.h}`;
    if (merged) app.toast(`Copied merged ${size}`);
    else app.toast(`Copied ${size}${usedMerged ? ' (merged — active layer was empty here)' : ''}`);
    return true;
  };

  app.cutSelection = () => {
    const layer = app.activeLayer();
    if (!layer || !app.copySelection()) return;
    app.history.push(layer, 'Cut');
    eraseSelection(app.brushEngine, layer, app.selection);
    app.toast(`Cut ${app.clipboard.w} × ${app.clipboard.h}`);
    app.requestRender();
  };
}
