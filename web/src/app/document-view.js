// The document view on the page: zoom, the canvas's place in the scrolling
// stage and the tool overlay over its visible part.
import { clampZoom, fitZoom, overlayPlacement, wheelZoom, zoomLayout } from './view-geometry.js';

// elements: {stage, stageContent, docWrapper, glCanvas, overlay, statusZoom}.
export function createDocumentView(app, elements, win = window) {
  const { stage, stageContent, docWrapper, glCanvas, overlay, statusZoom } = elements;

  function stageBox() {
    const rect = stage.getBoundingClientRect();
    const borderX = stage.clientLeft;
    const borderY = stage.clientTop;
    return {
      innerLeft: rect.left + borderX,
      innerTop: rect.top + borderY,
      innerWidth: stage.clientWidth,
      innerHeight: stage.clientHeight,
      outerWidth: stage.offsetWidth - 2 * borderX,
      outerHeight: stage.offsetHeight - 2 * borderY,
    };
  }

  function updateOverlay() {
    const place = overlayPlacement(glCanvas.getBoundingClientRect(), stageBox(), win.devicePixelRatio || 1);
    Object.assign(overlay.style, {
      left: `${place.left}px`, top: `${place.top}px`, width: `${place.width}px`, height: `${place.height}px`,
    });
    // Assigning a canvas size clears and reallocates it; only do it on change.
    if (overlay.width !== place.bitmapWidth) overlay.width = place.bitmapWidth;
    if (overlay.height !== place.bitmapHeight) overlay.height = place.bitmapHeight;
    app.toolManager?.clearOverlay();
  }

  // A zoom that is not a finite number changes nothing.
  function setZoom(z, anchor) {
    if (typeof z !== 'number' || !Number.isFinite(z)) return;
    const canvasRect = glCanvas.getBoundingClientRect();
    let anchorAt = null;
    if (anchor && canvasRect.width > 0 && canvasRect.height > 0) {
      anchorAt = {
        clientX: anchor.clientX,
        clientY: anchor.clientY,
        fx: (anchor.clientX - canvasRect.left) / canvasRect.width,
        fy: (anchor.clientY - canvasRect.top) / canvasRect.height,
      };
    }
    app.zoom = clampZoom(z);
    const layout = zoomLayout(app.compositor.width, app.compositor.height, app.zoom, stageBox(), anchorAt);
    glCanvas.style.width = `${layout.width}px`;
    glCanvas.style.height = `${layout.height}px`;
    docWrapper.style.left = `${layout.left}px`;
    docWrapper.style.top = `${layout.top}px`;
    docWrapper.style.width = `${layout.width}px`;
    docWrapper.style.height = `${layout.height}px`;
    stageContent.style.width = `${layout.contentWidth}px`;
    stageContent.style.height = `${layout.contentHeight}px`;
    stage.scrollLeft = layout.scrollLeft;
    stage.scrollTop = layout.scrollTop;
    if (statusZoom) statusZoom.textContent = `${Math.round(app.zoom * 100)}%`;
    updateOverlay();
  }

  function zoomAtCenter(z) {
    const box = stageBox();
    setZoom(z, { clientX: box.innerLeft + box.innerWidth / 2, clientY: box.innerTop + box.innerHeight / 2 });
  }

  function zoomToFit() {
    setZoom(fitZoom(app.compositor.width, app.compositor.height, stage.clientWidth, stage.clientHeight));
  }

  // The wheel zooms about the pointer instead of scrolling vertically.
  function onWheel(event) {
    const next = wheelZoom(app.zoom, event.deltaY);
    if (next === null) return;
    event.preventDefault();
    setZoom(next, { clientX: event.clientX, clientY: event.clientY });
  }

  // The overlay follows the stage's scrolling and size.
  function installViewHandlers() {
    stage.addEventListener('scroll', updateOverlay, { passive: true });
    if (typeof win.ResizeObserver === 'function') new win.ResizeObserver(updateOverlay).observe(stage);
    stage.addEventListener('wheel', onWheel, { passive: false });
  }

  return { setZoom, zoomAtCenter, zoomToFit, updateOverlay, installViewHandlers };
}
