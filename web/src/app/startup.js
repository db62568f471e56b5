// The editor page's start-up, in its fixed order. Steps of parts of the
// editor that are not built yet keep their place in this order when they
// arrive; until then start-up goes on without them.
import { Compositor } from '../engine/compositor.js';
import { Layer } from '../engine/layer.js';
import { BrushEngine } from '../engine/brush-engine.js';
import { History } from '../engine/history.js';
import { HistoryPanel } from '../panels/history-panel.js';
import { blendModes } from '../engine/blend-modes.js';
import { invoke } from '../platform/shell.js';
import { installAutomation } from '../automation/install-automation.js';
import { ToolManager } from '../tools/tool-manager.js';
import { createApp } from './create-app.js';
import { installContextLossHandler } from './gpu-context-loss.js';
import { createToolControls } from './tool-controls.js';
import { getCurrentWindow } from '../platform/shell.js';
import {
  installDocumentDialogs, installExit, installInfoDialogs, installUpdateAndDonation,
} from '../dialogs/install-dialogs.js';
import { installSelection, installSelectionBadge } from './selection-state.js';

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
  installSelection(app, page);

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

  // 12-13.
  win.__app = app;
  installContextLossHandler(page.glCanvas, page.statusDoc, win);

  // 16. The update check and the donation opener.
  const dialogs = installUpdateAndDonation(app, { doc, invoke });

  // 17. The exit guard: every close request of the window asks first.
  dialogs.exitApp = installExit(app, {
    doc,
    window: getCurrentWindow(),
    files: () => app.files ?? {},
    clipboard: () => app.clipboardFlows ?? {},
  });

  // 18. The selection badge, and the About and Revision History dialogs.
  installSelectionBadge(app, page);
  Object.assign(dialogs, installInfoDialogs(doc));

  // 19. The New image, Resize image and Canvas size dialogs.
  Object.assign(dialogs, installDocumentDialogs(app, doc));
  app.dialogs = dialogs;

  // 21. Tool hints and tool-bar buttons; the brush is selected.
  const toolControls = createToolControls(app, doc, page.overlay);
  toolControls.installToolBar();
  toolControls.selectTool('brush');

  // 24. The view follows the stage's scrolling and size.
  installViewHandlers();

  // 26. The automation registry, which reports that the page is ready.
  const hooks = {
    actions: {},
    selectTool: toolControls.selectTool,
    currentTool: toolControls.currentTool,
    openFile: null,
    importFile: null,
    setCursorScale: null,
    cursorScale: null,
    setBrushSize: toolControls.setBrushSize,
  };
  installAutomation(app, hooks, { invoke, desktop: Boolean(win.__oxaShell), blendModes });

  return app;
}
