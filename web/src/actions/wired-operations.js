// The operations that actions start and that are not methods of the
// application object, each under the name its part of the editor gives it:
// functions of their own modules (saveDocument, pickImageFile, openFile,
// importFile, transformDocument, cropToSelection, eraseSelection, …) are
// added here with one line each; functions that start-up makes (exitApp,
// checkForUpdates, openDonationPage, showAIHelp) come in as madeAtStartUp.
// Application methods (layerAction, cutSelection, copySelection,
// pasteClipboard, selectAll, setSelection, zoomAtCenter, zoomToFit) need no
// line: the actions find them on the application object.
import { eraseSelection } from '../selection/selection-pixels.js';

export function wiredOperations(app, madeAtStartUp = {}) {
  return {
    eraseSelection,
    // The user's own Open asks before it replaces unsaved work.
    openFile: (file) => app.files.openFromUser(file),
    importFile: (file) => app.files.importFile(file),
    saveDocument: ({ saveAs = false, exportFormat = null } = {}) => app.files.saveDocument(saveAs, exportFormat),
    ...madeAtStartUp,
  };
}
