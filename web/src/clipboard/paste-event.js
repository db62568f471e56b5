// The page's paste event: the event's image, or null for none (then only
// the editor's own clip can be pasted; the system clipboard is not read).
import { anyDialogOpen, isFormControl } from '../keyboard/focus-kinds.js';

export function pastedImageBlob(clipboardData) {
  for (const item of clipboardData?.items ?? []) {
    if (item.kind === 'file' && item.type.startsWith('image/')) return item.getAsFile();
  }
  return null;
}

export function installPasteEvent(win, doc, app) {
  win.addEventListener('paste', (event) => {
    if (isFormControl(event.target) || anyDialogOpen(doc)) return;
    event.preventDefault();
    app.pasteClipboard(pastedImageBlob(event.clipboardData)).catch((error) => console.error('paste', error));
  });
}
