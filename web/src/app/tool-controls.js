// Choosing the current tool and the brush size from the page: the tool-bar
// buttons, the status hint, the overlay's cursor and the size control.
import { toolHints } from '../data/tool-hints.js';

const BRUSH_SIZE_MIN = 1;
const BRUSH_SIZE_MAX = 250;

function overlayCursor(id) {
  if (id === 'pan') return 'grab';
  if (id === 'move') return 'move';
  if (id === 'eyedropper') return 'copy';
  return 'crosshair';
}

// root: the page document; overlay: the tool overlay canvas.
export function createToolControls(app, root, overlay) {
  let currentId = null;

  function selectTool(id) {
    app.toolManager.select(id);
    currentId = id;
    for (const button of root.querySelectorAll('[data-tool]')) {
      button.classList.toggle('active', button.dataset.tool === id);
    }
    for (const group of root.querySelectorAll('#toolstrip [data-for]')) {
      group.hidden = !group.dataset.for.split(/\s+/).includes(id);
    }
    app.setToolHint(toolHints[id] ?? '');
    overlay.style.cursor = overlayCursor(id);
  }

  function currentTool() {
    return currentId;
  }

  function setBrushSize(n) {
    app.state.size = Math.min(BRUSH_SIZE_MAX, Math.max(BRUSH_SIZE_MIN, n));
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
