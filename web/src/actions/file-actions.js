// The File menu's actions: new, open, import, save, save as, the three
// exports and exit.
export function fileActions({ app, operation, openDialog }) {
  const save = (options) => operation('saveDocument')(options);
  return {
    new: () => openDialog('new-dialog', 'New image', {
      'new-w': app.compositor.width,
      'new-h': app.compositor.height,
    }),
    // Both operations are looked up before the file dialog shows, so a
    // missing one fails before the user picks anything.
    async open() {
      const pick = operation('pickImageFile');
      const openFile = operation('openFile');
      await openFile(await pick(true));
    },
    async import() {
      const pick = operation('pickImageFile');
      const importFile = operation('importFile');
      await importFile(await pick(false));
    },
    save: () => save({}),
    'save-as': () => save({ saveAs: true }),
    'export-png': () => save({ exportFormat: 'png' }),
    'export-jpg': () => save({ exportFormat: 'jpg' }),
    'export-webp': () => save({ exportFormat: 'webp' }),
    exit: () => operation('exitApp')(),
  };
}
