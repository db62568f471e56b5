// The document's one selection on the application object: installing it
// (clipped to the canvas, with its outline), the badge that names it and
// its outline on the tool overlay.
import { normalizeSelection } from '../selection/selection-masks.js';
import { selectionBadgeText } from '../selection/selection-geometry.js';
import './selection-badge.css';

// page: {byId, cropEntries, win}.
export function installSelection(app, page) {
  function setSelection(record) {
    const { width, height } = app.compositor;
    app.selection = record ? normalizeSelection(record, width, height) : null;
    for (const entry of page.cropEntries ?? []) entry.disabled = !app.selection;
    app.toolManager?.clearOverlay();
    app.updateSelectionBadge();
  }

  function selectAll() {
    setSelection({ x: 0, y: 0, w: app.compositor.width, h: app.compositor.height, mask: null, source: 'rect' });
    page.win?.getSelection?.()?.removeAllRanges();
  }

  function updateSelectionBadge() {
    const badge = page.byId('selection-badge');
    if (!badge) return;
    badge.classList.toggle('active', Boolean(app.selection));
    const label = badge.querySelector('.sel-label');
    if (label) label.textContent = selectionBadgeText(app.selection);
  }

  // Both passes draw every polyline in one path: a wand selection of a
  // noisy image has thousands of contours.
  function drawSelectionAnts(ctx = app.toolManager?.ctx) {
    const selection = app.selection;
    if (!ctx || !selection?.outline?.length) return;
    const zoom = app.getZoom();
    const offset = app.selectionDragOffset;
    const dx = offset ? offset.x : 0;
    const dy = offset ? offset.y : 0;
    ctx.save();
    ctx.beginPath();
    for (const line of selection.outline) {
      if (line.length < 2) continue;
      ctx.moveTo(line[0].x + dx, line[0].y + dy);
      for (let i = 1; i < line.length; i++) ctx.lineTo(line[i].x + dx, line[i].y + dy);
      ctx.closePath();
    }
    ctx.lineWidth = Math.max(0.75, 1.5 / zoom);
    ctx.setLineDash([]);
    ctx.strokeStyle = 'rgba(0,0,0,0.55)';
    ctx.stroke();
    ctx.setLineDash([6 / zoom, 4 / zoom]);
    ctx.strokeStyle = 'rgba(255,255,255,0.95)';
    ctx.stroke();
    ctx.restore();
  }

  Object.assign(app, { setSelection, selectAll, updateSelectionBadge, drawSelectionAnts });
}

// The badge clears the selection when clicked while there is one.
export function installSelectionBadge(app, page) {
  page.byId('selection-badge')?.addEventListener('click', () => {
    if (app.selection) app.setSelection(null);
  });
  app.updateSelectionBadge();
}
