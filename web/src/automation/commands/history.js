// history: list, undo, redo or jump to an entry of the undo timeline.
import { requireInteger, requireOneOf } from '../argument-checks.js';

export function historyCommand({ app }) {
  return (args) => {
    const action = requireOneOf(args.action, 'action', ['list', 'undo', 'redo', 'jump']);
    const history = app.history;
    let changed = false;
    if (action === 'undo') changed = history.undo();
    else if (action === 'redo') changed = history.redo();
    else if (action === 'jump') {
      const before = history.timeline();
      const index = requireInteger(args.index, 'index', -1, before.entries.length - 1);
      history.jumpTo(index);
      changed = history.timeline().cursor !== before.cursor;
    }
    if (changed) {
      app.layersPanel?.render();
      app.requestRender();
    }
    const { entries, cursor } = history.timeline();
    return { changed: Boolean(changed), entries: [...entries], cursor };
  };
}
