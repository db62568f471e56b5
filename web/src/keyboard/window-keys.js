// The window's shortcut keys: after the menu and dialog key handlers, the
// first matching rule acts and ends the handling. "Ctrl" is Ctrl or
// Command; letters compare in lower case, so Shift does not change a
// letter. The rules run the action table's handlers directly (a failure
// shows no notice), except Ctrl+Shift+X, which goes through runAction.
import { anyDialogOpen, isFormControl, isSettled, isTextField } from './focus-kinds.js';

export const TOOL_LETTERS = Object.freeze({
  b: 'brush', h: 'chalk', e: 'eraser', g: 'fill', i: 'eyedropper', l: 'line', c: 'curve',
  r: 'rect', o: 'ellipse', m: 'move', s: 'select', k: 'lasso', w: 'wand',
});

const BRUSH_SIZE_STEP = 2;

// controls: {actions, selectTool, setBrushSize}, read at every key press.
// pasteByKey: Ctrl+V runs the paste action itself instead of leaving the key
// to the web view's paste event.
export function installWindowKeys({ doc, win, app, controls, runAction, closeMenus, isMenuOpen, pasteByKey, log = console.error }) {
  function run(id) {
    try {
      Promise.resolve(controls.actions[id]()).catch((error) => log(`action ${id}`, error));
    } catch (error) {
      log(`action ${id}`, error);
    }
  }

  function escapeEverything() {
    app.toolManager?.current?.cancel?.();
    app.setSelection?.(null);
    doc.getElementById('color-popover')?.setAttribute('hidden', '');
    closeMenus();
    controls.selectTool('pan');
  }

  function handle(event) {
    const key = String(event.key ?? '').toLowerCase();
    const ctrl = event.ctrlKey || event.metaKey;
    const { shiftKey: shift, repeat } = event;
    const focused = doc.activeElement;
    const take = () => event.preventDefault();

    if (key === 'escape' && isMenuOpen()) {
      take();
      closeMenus();
      return;
    }
    if (ctrl && key === 'a' && !event.altKey && !isTextField(focused)) {
      take();
      closeMenus();
      run('select-all');
      return;
    }
    if (isFormControl(focused) || event.altKey) return;
    if (ctrl && key === 's') {
      take();
      closeMenus();
      run(shift ? 'save-as' : 'save');
      return;
    }
    if (key === '+' || key === '=' || key === '-') {
      take();
      run(key === '-' ? 'zoom-out' : 'zoom-in');
      return;
    }
    if (ctrl) {
      if (key === 'z') {
        take();
        run(shift ? 'redo' : 'undo');
      } else if (key === 'y') {
        take();
        run('redo');
      } else if (key === 'x') {
        // A held key repeats neither: each repeated cut would copy the area
        // it had just cleared and lose the cut pixels.
        take();
        if (repeat) return;
        if (shift) runAction('crop-to-selection');
        else run('cut');
      } else if (key === 'c') {
        take();
        run(shift ? 'copy-merged' : 'copy');
      } else if (key === 'v') {
        if (!pasteByKey) return;
        take();
        if (!repeat) run('paste');
      } else if (key === 'd') {
        take();
        run('deselect');
      }
      return;
    }
    if (key === 'escape') escapeEverything();
    else if (key === 'enter') app.toolManager?.current?.commitNow?.();
    else if (Object.hasOwn(TOOL_LETTERS, key)) controls.selectTool(TOOL_LETTERS[key]);
    else if (key === '[') controls.setBrushSize(app.state.size - BRUSH_SIZE_STEP);
    else if (key === ']') controls.setBrushSize(app.state.size + BRUSH_SIZE_STEP);
    else if (key === '1') run('zoom-100');
    else if (key === '0') run('zoom-fit');
    else if (key === ' ') {
      controls.selectTool('pan');
      take();
    }
  }

  win.addEventListener('keydown', (event) => {
    if (isSettled(event) || anyDialogOpen(doc)) return;
    try {
      handle(event);
    } catch (error) {
      log('key', error);
    }
  });
}
