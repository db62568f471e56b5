// Choosing the current tool and the brush size from the page: the tool-bar
// buttons, the tool strip's groups, the status hint, the overlay's cursor
// and the size control.
import './tool-controls.css';
import { toolHints } from '../data/tool-hints.js';

export const BRUSH_SIZE_MIN = 1;
export const BRUSH_SIZE_MAX = 250;

// The tool strip shows a group while the current tool is in its data-for list.
export const groupIsFor = (dataFor, id) => dataFor.split(/\s+/).includes(id);

// root: the page document; overlay: the tool overlay canvas; openHand():
// the pan tool's cursor at the current cursor size.
export function createToolControls(app, root, overlay, { openHand }) {
  let currentId = null;

  function overlayCursor(id) {
    if (id === 'pan') return openHand();
    if (id === 'move') return 'move';
    if (id === 'eyedropper') return 'copy';
    return 'crosshair';
  }

  function selectTool(id) {
    app.toolManager.select(id);
    currentId = id;
    for (const button of root.querySelectorAll('#toolbar [data-tool]')) {
      button.classList.toggle('active', button.dataset.tool === id);
    }
    for (const group of root.querySelectorAll('#toolstrip [data-for]')) {
      group.hidden = !groupIsFor(group.dataset.for, id);
    }
    app.setToolHint(toolHints[id] ?? '');
    overlay.style.cursor = overlayCursor(id);
  }

  function currentTool() {
    return currentId;
  }

  function setBrushSize(n) {
    const size = Number(n);
    if (!Number.isFinite(size)) return;
    app.state.size = Math.min(BRUSH_SIZE_MAX, Math.max(BRUSH_SIZE_MIN, size));
    const input = root.getElementById('size-input');
    if (input) input.value = String(app.state.size);
    const out = root.getElementById('size-out');
    if (out) out.textContent = `${app.state.size}px`;
  }

  // Tool-bar buttons select their tool; group headers open and close groups.
  function installToolBar() {
    for (const button of root.querySelectorAll('#toolbar [data-tool]')) {
      button.addEventListener('click', () => selectTool(button.dataset.tool));
    }
    for (const header of root.querySelectorAll('#toolbar .tool-group-header')) {
      header.addEventListener('click', () => header.parentElement.classList.toggle('open'));
    }
  }

  return { selectTool, currentTool, setBrushSize, installToolBar };
}
