// The New image, Resize image and Canvas size dialogs: they read a size and
// hand it to the document operations.
import { lockedSide, readSizeInputs } from './size-inputs.js';
import { askToConfirm } from './modal.js';

// ops: {newDocument(w, h, background), resizeDocument(w, h),
// resizeCanvas(w, h, ax, ay) with anchor fractions, canvasSize() -> {width, height},
// isDirty() -> boolean}. The actions that open these dialogs fill their
// size fields from the document first.
export function installSizeDialogs(doc, ops) {
  const byId = (id) => doc.getElementById(id);
  const dialogs = ['new-dialog', 'resize-dialog', 'canvas-dialog'].map(byId);
  for (const dialog of dialogs) {
    for (const button of dialog.querySelectorAll('[data-close]')) {
      button.addEventListener('click', () => dialog.close());
    }
  }

  // New image: presets only fill the fields.
  const newDialog = byId('new-dialog');
  for (const preset of byId('new-presets').querySelectorAll('button')) {
    preset.addEventListener('click', () => {
      byId('new-w').value = preset.dataset.w;
      byId('new-h').value = preset.dataset.h;
    });
  }
  let creating = false;
  byId('new-ok').addEventListener('click', async () => {
    const size = readSizeInputs('new-w', 'new-h', doc);
    if (!size || creating) return;
    const background = byId('new-bg').value === 'none' ? 'none' : 'white';
    creating = true;
    try {
      // A document with unsaved changes is replaced only when the user says
      // so: its history goes with it, beyond undo.
      if (ops.isDirty()) {
        const discard = await askToConfirm(doc, {
          message: 'Create a new image and discard changes to the current image?',
          confirmLabel: 'Create image',
          confirmValue: 'create',
        });
        if (!discard) return;
      }
      ops.newDocument(size.w, size.h, background);
      newDialog.close();
    } finally {
      creating = false;
    }
  });

  // Resize image, with the aspect lock against the canvas as it is now.
  const resizeDialog = byId('resize-dialog');
  const lock = byId('resize-lock');
  const follow = (fromId, toId, fromSide, toSide) => {
    byId(fromId).addEventListener('input', () => {
      if (!lock.checked) return;
      const value = Number(byId(fromId).value);
      if (!(value > 0) || !Number.isFinite(value)) return;
      const canvas = ops.canvasSize();
      byId(toId).value = String(lockedSide(value, canvas[fromSide], canvas[toSide]));
    });
  };
  follow('resize-w', 'resize-h', 'width', 'height');
  follow('resize-h', 'resize-w', 'height', 'width');
  byId('resize-ok').addEventListener('click', () => {
    const size = readSizeInputs('resize-w', 'resize-h', doc);
    if (!size) return;
    ops.resizeDocument(size.w, size.h);
    resizeDialog.close();
  });

  // Canvas size: the anchor lives as long as the page.
  const canvasDialog = byId('canvas-dialog');
  const grid = byId('anchor-grid');
  let anchor = { x: 0.5, y: 0.5 };
  for (const button of grid.querySelectorAll('button')) {
    button.addEventListener('click', () => {
      anchor = { x: Number(button.dataset.ax), y: Number(button.dataset.ay) };
      for (const other of grid.querySelectorAll('button')) other.classList.toggle('selected', other === button);
    });
  }
  byId('canvas-ok').addEventListener('click', () => {
    const size = readSizeInputs('canvas-w', 'canvas-h', doc);
    if (!size) return;
    ops.resizeCanvas(size.w, size.h, anchor.x, anchor.y);
    canvasDialog.close();
  });
}
