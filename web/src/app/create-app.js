// The editor's application object: the document, the tool options and the
// components, which every component receives and reaches the others through.
import { newDocument, onDocumentResized, replaceDocument } from '../document/document-lifecycle.js';
import { addLayer, layerAction, updateLayer } from '../document/layer-operations.js';
import { cropToSelection, resizeCanvas, resizeDocument, transformDocument } from '../document/transforms.js';
import { colourHex, colourRgbText } from './colour-text.js';
import { createDocumentView } from './document-view.js';
import { createRenderScheduler } from './render-scheduler.js';
import { createStatusMessages, statusPositionText } from './status-bar.js';
import { defaultToolOptions } from './tool-options.js';

// page: the elements looked up at start-up and the page services
// {byId, glCanvas, overlay, stage, stageContent, docWrapper, statusMsg,
//  statusPos, statusDoc, statusZoom, setTitle, requestFrame, win}.
// Layer: the layer class, for new documents; selectionMaskTexture: the
// core's selection mask as a texture, for crops.
export function createApp(page, { Layer, selectionMaskTexture }) {
  const app = {
    layers: [],
    activeIndex: 0,
    zoom: 1,
    stage: page.stage,
    state: defaultToolOptions(),
    selection: null,
    clipboard: null,
    // The system-clipboard reconciler arrives with copy and paste.
    systemClipboard: null,
  };

  const status = createStatusMessages(page.statusMsg, page.win);
  const view = createDocumentView(app, page, page.win);

  Object.assign(app, {
    activeLayer() {
      return app.layers[app.activeIndex] ?? null;
    },
    setActiveLayer(layer) {
      app.activeIndex = app.layers.indexOf(layer);
    },
    color() {
      return app.state.color;
    },
    setColor(c) {
      app.state.color = c;
      const hex = colourHex(c);
      const set = (id, apply) => {
        const element = page.byId(id);
        if (element) apply(element);
      };
      set('color-input', (e) => { e.value = hex; });
      set('color-swatch', (e) => { e.style.background = hex; });
      set('readout-hex', (e) => { e.textContent = hex; });
      set('alpha-input', (e) => { e.value = String(c.a); });
      set('readout-rgb', (e) => { e.textContent = colourRgbText(c); });
    },
    brushParams() {
      const s = app.state;
      return { size: s.size, hardness: s.hardness, flow: s.flow, style: s.brushStyle, chalk: s.brushStyle === 'chalk' };
    },
    getZoom() {
      return app.zoom;
    },
    requestRender: createRenderScheduler(page.requestFrame, () => app.compositor.compositeToScreen(app.layers)),

    replaceDocument: (...args) => replaceDocument(app, page, ...args),
    newDocument: (width, height, options) => newDocument(app, page, Layer, width, height, options),
    onDocumentResized: () => onDocumentResized(app, page),
    addLayer: (name) => addLayer(app, Layer, name),
    updateLayer: (layer, properties) => updateLayer(app, layer, properties),
    layerAction: (id) => layerAction(app, Layer, id),
    transformDocument: (key) => transformDocument(app, key),
    resizeDocument: (width, height) => resizeDocument(app, width, height),
    resizeCanvas: (width, height, ax, ay) => resizeCanvas(app, width, height, ax, ay),
    cropToSelection: () => cropToSelection(app, selectionMaskTexture),

    toast: (text) => status.toast(text),
    setToolHint: (text) => status.setToolHint(text),
    setStatusPos(point) {
      app.lastPointer = point;
      if (page.statusPos) page.statusPos.textContent = statusPositionText(point);
    },
    setZoom: view.setZoom,
    zoomAtCenter: view.zoomAtCenter,
    zoomToFit: view.zoomToFit,
    updateOverlay: view.updateOverlay,
  });
  app.lastPointer = null;
  app.selectionDragOffset = null;

  return { app, installViewHandlers: view.installViewHandlers };
}
