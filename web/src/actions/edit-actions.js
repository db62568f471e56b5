// The Edit menu's actions: history, clipboard, selection, crop and clear.
export function editActions({ app, operation }) {
  return {
    undo() {
      if (app.history.undo()) app.requestRender();
    },
    redo() {
      if (app.history.redo()) app.requestRender();
    },
    cut: () => operation('cutSelection')(),
    copy: () => operation('copySelection')(),
    'copy-merged': () => operation('copySelection')({ merged: true }),
    paste: () => operation('pasteClipboard')(),
    'select-all': () => operation('selectAll')(),
    deselect: () => operation('setSelection')(null),
    async 'crop-to-selection'() {
      const tools = app.toolManager;
      if (tools?.pointerDown) return;
      if (!app.selection) {
        app.toast('Make a selection before cropping');
        return;
      }
      const crop = operation('cropToSelection');
      tools?.current?.commitNow?.();
      await crop();
    },
    'clear-layer'() {
      const layer = app.activeLayer();
      if (!layer) return;
      const { selection } = app;
      if (selection) {
        const erase = operation('eraseSelection');
        app.history.push(layer, 'Clear selection');
        erase(app.brushEngine, layer, selection);
      } else {
        app.history.push(layer, 'Clear layer');
        layer.clear();
      }
      app.requestRender();
    },
  };
}
