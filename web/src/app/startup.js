// The editor page's start-up, in its fixed order. Steps of parts of the
// editor that are not built yet keep their place in this order when they
// arrive; until then start-up goes on without them.
import { Compositor } from '../engine/compositor.js';
import { Layer } from '../engine/layer.js';
import { BrushEngine } from '../engine/brush-engine.js';
import { History } from '../engine/history.js';
import { HistoryPanel } from '../panels/history-panel.js';
import { EffectRunner } from '../engine/effect-runner.js';
import { EffectsDialog } from '../panels/effects-dialog.js';
import { LayersPanel } from '../panels/layers-panel.js';
import { selectionMaskTexture } from '../core/client.js';
import { blendModes } from '../engine/blend-modes.js';
import { getCurrentWindow, invoke, listen } from '../platform/shell.js';
import { sendBytes, takeBytes } from '../platform/file-transfer.js';
import { installAutomation } from '../automation/install-automation.js';
import { ToolManager } from '../tools/tool-manager.js';
import { createApp } from './create-app.js';
import { installContextLossHandler } from './gpu-context-loss.js';
import { createToolControls } from './tool-controls.js';
import { createCursorControls } from './cursor-controls.js';
import { installToolTips } from './tool-tips.js';
import { bindOptionControls } from './option-controls.js';
import { installColourPanel } from './colour-panel.js';
import { installPanelHeaders, installVersionTexts } from './page-chrome.js';
import {
  installDocumentDialogs, installExit, installInfoDialogs, installUpdateAndDonation,
} from '../dialogs/install-dialogs.js';
import { installSelection, installSelectionBadge } from './selection-state.js';
import { effectCatalog } from '../data/effect-catalog.js';
import { createActionRunner, createActionTable, FAILURE_PREFIX } from '../actions/action-table.js';
import { wiredOperations } from '../actions/wired-operations.js';
import { installMenuBar } from '../menus/menu-bar.js';
import { isMacPlatform } from '../menus/shortcut-labels.js';
import { installMenuKeyboard } from '../keyboard/menu-keyboard.js';
import { applyMnemonic, installDialogMnemonics } from '../keyboard/mnemonics.js';
import { installWindowKeys } from '../keyboard/window-keys.js';
import { errorText } from './error-text.js';
import { createDocumentFiles } from '../files/document-files.js';
import { createNativeFiles } from '../files/native-files.js';
import { configureFileLoading } from '../files/file-loading.js';
import { largestTextureSide } from '../files/project-file.js';
import { askDiscardChanges } from '../files/discard-question.js';
import { installDropHandlers } from '../files/drop-handlers.js';
import { installOpenFilesBridge } from '../files/open-files-bridge.js';
import { createRecentFiles, reopenRecentFile } from '../files/recent-files.js';
import { createRecentList, recentSubmenu } from '../menus/recent-submenu.js';
import { loadAIHelpPanel, openAIHelp } from '../panels/ai-help/open-ai-help.js';
import { SystemClipboard } from '../clipboard/system-clipboard.js';
import { installCopyAndCut } from '../clipboard/copy-and-cut.js';
import { decodeClipboardBlob, readSystemClipboard, writeClipboardPng } from '../clipboard/browser-clipboard.js';
import { installPaste } from '../clipboard/paste.js';
import { installPasteEvent } from '../clipboard/paste-event.js';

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
  const { app, installViewHandlers } = createApp(page, { Layer, selectionMaskTexture });
  installSelection(app, page);

  // 3-5. Compositor, brush engine, history.
  app.compositor = new Compositor(page.glCanvas, START_WIDTH, START_HEIGHT);
  app.brushEngine = new BrushEngine(app.compositor);
  app.history = new History(app.compositor, { documentLayers: () => app.layers });
  app.history.onDocumentRestore = () => app.onDocumentResized();

  // 6. The effect runner.
  app.effects = new EffectRunner(app.compositor);

  // 7. The layers panel.
  app.layersPanel = new LayersPanel(app, doc, win);

  // 8. The history panel.
  app.historyPanel = new HistoryPanel(app);

  // 9. The effect dialog.
  app.effectsDialog = new EffectsDialog(app, { doc, win, applyMnemonic });

  // 10. The tool manager on the overlay; its current tool is the brush.
  app.toolManager = new ToolManager(app, page.overlay, { glCanvas: page.glCanvas, win });

  // 11. The start-up document.
  app.newDocument(START_WIDTH, START_HEIGHT);

  // Opening, importing, saving and exporting; the files they open and save
  // are remembered for File → Recent, whose list the menus draw (step 14).
  configureFileLoading({ largestSide: () => largestTextureSide(app.compositor) });
  const native = createNativeFiles(invoke);
  const recentFiles = createRecentFiles();
  let renderRecentList = async () => {};
  app.files = createDocumentFiles(app, {
    native,
    Layer,
    setTitle: page.setTitle,
    askDiscard: () => askDiscardChanges(doc),
    recent: { add: recentFiles.addRecentFile, render: () => renderRecentList() },
  });

  // 12-13.
  win.__app = app;
  installContextLossHandler(page.glCanvas, page.statusDoc, win);

  // 14. Menus: opening, switching and closing, the blend-mode list, the
  // effect entries, the menu keys and the dialogs' access letters.
  const mac = isMacPlatform(win.navigator.platform);
  const reportFailure = (error) => app.toast(FAILURE_PREFIX + errorText(error));
  const menuBar = installMenuBar({ doc, win, app, blendModes, effectCatalog, reportFailure });
  installMenuKeyboard({ doc, win, menuBar, mac });
  installDialogMnemonics(doc, win);
  renderRecentList = createRecentList({
    doc,
    listRecentFiles: recentFiles.listRecentFiles,
    reopenRecentFile: (entry) => reopenRecentFile(entry, native),
    openFile: app.files.openFromUser,
    closeMenus: menuBar.closeMenus,
    reportError: app.files.reportOpenError,
  });
  menuBar.setRecentFlyout(recentSubmenu(renderRecentList, menuBar.closeMenus, { doc, win }));

  // 15. The recent-files list.
  renderRecentList();
  // What the separately loaded AI-help panel uses of the page's scripts.
  win.__oxapaintPage = Object.freeze({ invoke, isDesktop: Boolean(win.__oxaShell), applyMnemonic });

  // 16. The update check and the donation opener.
  const dialogs = installUpdateAndDonation(app, { doc, invoke });

  // 17. The exit guard: every close request of the window asks first.
  dialogs.exitApp = installExit(app, {
    doc,
    window: getCurrentWindow(),
    files: () => app.files ?? {},
    isPasting: () => Boolean(app._pastePending),
  });

  // 17. The action table; every element with a data-action runs its action.
  const actions = createActionTable({
    app, doc, operations: wiredOperations(app, {
      ...dialogs,
      pickImageFile: (projects) => native.pickImageFile(projects),
    }),
  });
  const runAction = createActionRunner({ actions, closeMenus: menuBar.closeMenus, toast: (text) => app.toast(text) });
  for (const element of doc.querySelectorAll('[data-action]')) {
    element.addEventListener('click', () => runAction(element.dataset.action));
  }

  // 18. The version texts; the menu bar's undo and redo buttons run their
  // actions directly, without the failure notice of a menu entry; the
  // selection badge; the About and Revision History dialogs; the
  // collapsible panel boxes.
  installVersionTexts(doc);
  for (const [id, action] of [['menubar-undo', 'undo'], ['menubar-redo', 'redo']]) {
    doc.getElementById(id)?.addEventListener('click', () => {
      Promise.resolve().then(() => actions[action]()).catch((error) => console.error(action, error));
    });
  }
  installSelectionBadge(app, page);
  installInfoDialogs(doc);
  installPanelHeaders(doc);

  // 19. The New image, Resize image and Canvas size dialogs.
  installDocumentDialogs(app, doc);
  app.dialogs = dialogs;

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

  // The desktop clipboard: every copy is offered there natively as PNG.
  app.clipboard = null;
  const nativeClipboard = { invoke, sendBytes, takeBytes };
  app.systemClipboard = new SystemClipboard({
    read: () => readSystemClipboard(nativeClipboard, win),
    decode: (blob) => decodeClipboardBlob(blob, doc, nativeClipboard),
    write: (clip) => writeClipboardPng(clip, nativeClipboard),
  });
  installCopyAndCut(app);
  installPaste(app, { doc });

  // The AI-help panel is loaded on first use with what it needs from here.
  const showAIHelp = () => openAIHelp({ invoke, isDesktop: Boolean(win.__oxaShell), applyMnemonic });
  app.showAIHelp = showAIHelp;
  app.loadAIHelpPanel = loadAIHelpPanel;

  // The page functions that the keys and automation (as its hooks) reach;
  // both look them up at every use.
  const hooks = {
    actions,
    selectTool: toolControls.selectTool,
    currentTool: toolControls.currentTool,
    openFile: app.files.openFile,
    importFile: app.files.importFile,
    setCursorScale: cursors.setCursorScale,
    cursorScale: cursors.cursorScale,
    setBrushSize: toolControls.setBrushSize,
  };

  // 24. The Deselect button; the view follows scrolling, size and the wheel.
  doc.getElementById('deselect-btn')?.addEventListener('click', () => app.setSelection(null));
  installViewHandlers();

  // 25. The paste event and the keyboard. WebKitGTK raises no paste event
  // over the page's non-editable content, so Ctrl+V runs the paste action
  // itself.
  installPasteEvent(win, doc, app);
  installWindowKeys({
    doc, win, app, controls: hooks, runAction,
    closeMenus: menuBar.closeMenus,
    isMenuOpen: () => menuBar.openMenu() !== null,
    pasteByKey: true,
  });

  // 26. The automation registry, which reports that the page is ready.
  const automation = installAutomation(app, hooks, {
    invoke, desktop: Boolean(win.__oxaShell), blendModes, listRecentFiles: recentFiles.listRecentFiles,
  });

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
