// Start-up of the page's own dialogs, the update check, the donation link
// and the exit guard. Answers the functions the action table runs.
import { APP_REVISION, APP_VERSION } from '../data/version.js';
import { PRODUCT_ID, PRODUCT_NAME } from '../data/update-feed.js';
import { makeDonationOpener } from './donation.js';
import { createConfirmExit, installExitGuard } from './exit-guard.js';
import { installSizeDialogs } from './size-dialogs.js';
import { setupUpdatesDialog } from './updates-dialog.js';

// The update check and the donation opener.
export function installUpdateAndDonation(app, { doc, invoke }) {
  return {
    checkForUpdates: setupUpdatesDialog(PRODUCT_ID, PRODUCT_NAME, APP_VERSION, APP_REVISION, { doc, invoke }),
    openDonationPage: makeDonationOpener({ notice: (text) => app.toast(text), invoke }),
  };
}

// The exit guard. files() answers {isSaving(), saveDocument()}; both it and
// isPasting are read when an exit runs.
export function installExit(app, { doc, window, files, isPasting }) {
  const confirmExit = createConfirmExit({
    app,
    isSaving: () => Boolean(files().isSaving?.()),
    isPasting,
    saveDocument: () => files().saveDocument(),
    exitDialog: doc.getElementById('exit-dialog'),
    toast: (text) => app.toast(text),
  });
  return installExitGuard({ confirmExit, toast: (text) => app.toast(text), window, doc });
}

// The About and Revision History dialogs' close buttons.
export function installInfoDialogs(doc) {
  const about = doc.getElementById('about-dialog');
  const history = doc.getElementById('revision-history-dialog');
  doc.getElementById('about-close').addEventListener('click', () => about.close());
  doc.getElementById('revision-history-close').addEventListener('click', () => history.close());
}

// The three size dialogs over the document operations.
export function installDocumentDialogs(app, doc) {
  installSizeDialogs(doc, {
    newDocument: (w, h, background) => app.newDocument(w, h, { background }),
    resizeDocument: (w, h) => app.resizeDocument(w, h),
    resizeCanvas: (w, h, ax, ay) => app.resizeCanvas(w, h, ax, ay),
    canvasSize: () => ({ width: app.compositor.width, height: app.compositor.height }),
    isDirty: () => Boolean(app.history.dirty),
  });
}
