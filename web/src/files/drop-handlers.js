// Files dropped into the page itself (not delivered as native paths).
export function installDropHandlers(win, { openRequestedFiles, reportError }) {
  win.addEventListener('dragover', (event) => {
    if ([...(event.dataTransfer?.types ?? [])].includes('Files')) event.preventDefault();
  });
  win.addEventListener('drop', (event) => {
    const files = [...(event.dataTransfer?.files ?? [])];
    if (files.length === 0) return;
    event.preventDefault();
    Promise.resolve()
      .then(() => openRequestedFiles(files))
      .catch((error) => reportError(error));
  });
}
