// press_key: one key press as the page's keyboard handling sees it, a
// bubbling, cancelable keydown on the window (Meta never held). Work the
// key starts without finishing, such as a paste, is not awaited.
import { fail } from '../errors.js';

export function pressKeyCommand({ hooks, global = globalThis }) {
  return (args) => {
    if (typeof args.key !== 'string' || args.key === '') {
      fail('key is required, e.g. "Enter", "Escape", "b", "]"');
    }
    const event = new global.KeyboardEvent('keydown', {
      key: args.key,
      ctrlKey: Boolean(args.ctrl),
      shiftKey: Boolean(args.shift),
      altKey: Boolean(args.alt),
      metaKey: false,
      bubbles: true,
      cancelable: true,
    });
    global.dispatchEvent(event);
    return { tool: hooks.currentTool() };
  };
}
