// The exit guard: every close request of the window goes through the page,
// which asks about unsaved changes before it lets the program end.
import { anyDialogOpen, drawAttentionToOpenDialog, whenClosed } from './modal.js';

export const FINISH_FIRST = 'Finish the current edit or save before exiting.';

// deps: {app, isSaving(), isPasting(), saveDocument(), exitDialog, toast}.
// Answers true when the program may close.
export function createConfirmExit({ app, isSaving, isPasting, saveDocument, exitDialog, toast }) {
  return async function confirmExit() {
    if (isSaving() || app.toolManager?.pointerDown || isPasting()) {
      toast(FINISH_FIRST);
      return false;
    }
    app.toolManager?.current?.commitNow?.();
    if (!app.history.dirty) return true;

    exitDialog.returnValue = 'cancel';
    const closed = whenClosed(exitDialog);
    exitDialog.showModal();
    exitDialog.querySelector('button[value="cancel"]')?.focus();
    const answer = await closed;
    if (answer === 'discard') return true;
    if (answer !== 'save') return false;
    await saveDocument();
    return !app.history.dirty;
  };
}

// Registers for the window's close request and reveals File → Exit.
// window: {onCloseRequested(handler), destroy()}. Answers exitApp, which
// the action "exit" runs.
export function installExitGuard({ confirmExit, toast, window, doc = globalThis.document }) {
  let busy = false;

  async function exitApp() {
    if (busy || anyDialogOpen(doc)) {
      // Nothing starts, but the user sees which question is waiting.
      drawAttentionToOpenDialog(doc);
      return;
    }
    busy = true;
    try {
      if (await confirmExit()) await window.destroy();
    } catch (error) {
      toast(`Could not exit: ${error?.message ?? error}`);
    } finally {
      busy = false;
    }
  }

  Promise.resolve()
    .then(() => window.onCloseRequested((event) => {
      event.preventDefault();
      exitApp();
    }))
    .catch((error) => toast(`Could not exit: ${error?.message ?? error}`));

  // File → Exit and the separator before it exist only with the guard.
  for (const entry of doc.querySelectorAll('[data-action="exit"]')) {
    entry.hidden = false;
    entry.disabled = false;
    const before = entry.previousElementSibling;
    if (before?.matches('hr, .sep')) before.hidden = false;
  }
  return exitApp;
}
