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
import { createCursorControls } from './cursor-controls.js';
import { installToolTips } from './tool-tips.js';
import { bindOptionControls } from './option-controls.js';
import { installColourPanel } from './colour-panel.js';
import { installPanelHeaders, installSelectionBadge, installVersionTexts } from './page-chrome.js';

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

// Local storage that cannot be reached (private data, a refused page) is none.
function localStorageOf(win) {
  try {
    return win.localStorage ?? null;
  } catch {
    return null;
  }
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

  // 12-13.
  win.__app = app;
  installContextLossHandler(page.glCanvas, page.statusDoc, win);

  // 18. Version texts, the selection badge and the collapsible panel boxes.
  installVersionTexts(doc);
  installSelectionBadge(app, doc);
  installPanelHeaders(doc);

  // 20. Tool-bar tips, the hand cursors at the stored size, the Cursor size menu.
  installToolTips(doc.getElementById('toolbar'), doc.getElementById('tool-tooltip'), win);
  const cursors = createCursorControls({
    app,
    doc,
    overlay: page.overlay,
    menu: doc.getElementById('cursor-size-menu'),
    storage: localStorageOf(win),
    reselectTool: () => toolControls.selectTool(toolControls.currentTool()),
  });
  app.setPanCursor = cursors.setPanCursor;
  cursors.installMenu();

  // 21. Tool hints and tool-bar buttons; the brush is selected.
  const toolControls = createToolControls(app, doc, page.overlay, { openHand: cursors.openHand });
  toolControls.installToolBar();
  toolControls.selectTool('brush');
  app.afterPaste = () => toolControls.selectTool('move');

  // 22-23. The option controls bound to the tool options; the colour panel.
  bindOptionControls(app, doc);
  installColourPanel(app, doc, win, { clipboard: win.navigator?.clipboard });

  // 24. The Deselect button; the view follows scrolling, size and the wheel.
  doc.getElementById('deselect-btn')?.addEventListener('click', () => app.setSelection?.(null));
  installViewHandlers();

  // 26. The automation registry, which reports that the page is ready.
  const hooks = {
    actions: {},
    selectTool: toolControls.selectTool,
    currentTool: toolControls.currentTool,
    openFile: null,
    importFile: null,
    setCursorScale: cursors.setCursorScale,
    cursorScale: cursors.cursorScale,
    setBrushSize: toolControls.setBrushSize,
  };
  installAutomation(app, hooks, { invoke, desktop: Boolean(win.__oxaShell), blendModes });

  return app;
}
