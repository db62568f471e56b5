// The editor page's start-up, in its fixed order. Steps of parts of the
// editor that are not built yet keep their place in this order when they
// arrive; until then start-up goes on without them.
import { Compositor } from '../engine/compositor.js';
import { Layer } from '../engine/layer.js';
import { BrushEngine } from '../engine/brush-engine.js';
import { History } from '../engine/history.js';
import { HistoryPanel } from '../panels/history-panel.js';
import { blendModes } from '../engine/blend-modes.js';
import { getCurrentWindow, invoke, listen } from '../platform/shell.js';
import { installAutomation } from '../automation/install-automation.js';
import { ToolManager } from '../tools/tool-manager.js';
import { createApp } from './create-app.js';
import { installContextLossHandler } from './gpu-context-loss.js';
import { createToolControls } from './tool-controls.js';
import { createDocumentFiles } from '../files/document-files.js';
import { createNativeFiles } from '../files/native-files.js';
import { askDiscardChanges } from '../files/discard-question.js';
import { installDropHandlers } from '../files/drop-handlers.js';
import { installOpenFilesBridge } from '../files/open-files-bridge.js';

export const START_WIDTH = 1024;
export const START_HEIGHT = 704;

function lookUpPage(doc, win) {
  const byId = (id) => doc.getElementById(id);
  return {
    byId,
    glCanvas: byId('gl-canvas'),
    overlay: byId('overlay-canvas'),
    statusMsg: byId('status-msg'),
    cropEntries: [...doc.querySelectorAll('[data-action="crop-to-selection"]')],
    stage: byId('stage'),
    stageContent: byId('stage-content'),
    docWrapper: byId('doc-wrapper'),
    statusPos: byId('status-pos'),
    statusDoc: byId('status-doc'),
    statusZoom: byId('status-zoom'),
    setTitle: (text) => { doc.title = text; },
    requestFrame: (callback) => win.requestAnimationFrame(callback),
    win,
  };
}

export function startEditor(doc = document, win = window) {
  // 1. The page elements.
  const page = lookUpPage(doc, win);

  // 2. The application object.
  const { app, installViewHandlers } = createApp(page, { Layer });

  // 3-5. Compositor, brush engine, history.
  app.compositor = new Compositor(page.glCanvas, START_WIDTH, START_HEIGHT);
  app.brushEngine = new BrushEngine(app.compositor);
  app.history = new History(app.compositor, { documentLayers: () => app.layers });
  app.history.onDocumentRestore = () => app.onDocumentResized();

  // 8. The history panel.
  app.historyPanel = new HistoryPanel(app);

  // 10. The tool manager on the overlay; its current tool is the brush.
  app.toolManager = new ToolManager(app, page.overlay, { glCanvas: page.glCanvas, win });

  // 11. The start-up document.
  app.newDocument(START_WIDTH, START_HEIGHT);

  // Opening, importing, saving and exporting.
  const native = createNativeFiles(invoke);
  app.files = createDocumentFiles(app, {
    native,
    Layer,
    setTitle: page.setTitle,
    askDiscard: () => askDiscardChanges(doc),
  });

  // 12-13.
  win.__app = app;
  installContextLossHandler(page.glCanvas, page.statusDoc, win);

  // 21. Tool hints and tool-bar buttons; the brush is selected.
  const toolControls = createToolControls(app, doc, page.overlay);
  toolControls.installToolBar();
  toolControls.selectTool('brush');

  // 24. The view follows the stage's scrolling and size.
  installViewHandlers();

  // 26. The automation registry, which reports that the page is ready.
  const hooks = {
    actions: { ...app.files.actions },
    selectTool: toolControls.selectTool,
    currentTool: toolControls.currentTool,
    openFile: app.files.openFile,
    importFile: app.files.importFile,
    files: app.files,
    setCursorScale: null,
    cursorScale: null,
    setBrushSize: toolControls.setBrushSize,
  };
  const automation = installAutomation(app, hooks, { invoke, desktop: Boolean(win.__oxaShell), blendModes });

  // 27. Files dropped into the page.
  installDropHandlers(win, { openRequestedFiles: app.files.openRequestedFiles, reportError: app.files.reportOpenError });

  // 28. The open-files bridge. Its first drain, of the files named at
  // launch, is the automation queue's first job, so an agent's commands
  // see the opened file rather than the start-up document.
  if (win.__oxaShell) {
    const handlers = { openPaths: app.files.openPaths, reportError: app.files.reportOpenError };
    const platform = { listen, onDragDropEvent: getCurrentWindow().onDragDropEvent, takeOpenFiles: native.takeOpenFiles };
    automation.enqueue(() => installOpenFilesBridge(handlers, platform))
      .catch((error) => app.toast(`File opening unavailable: ${error?.message ?? String(error)}`));
  }

  return app;
}
