// view: fit the document to the window, zoom about the stage's centre and
// set the cursor size; answers the zoom and cursor size afterwards.
import { requireNumber } from '../argument-checks.js';
import { fail } from '../errors.js';
import { CURSOR_SIZE_NAMES } from '../state-descriptions.js';

const SCALE_OF_NAME = new Map(Object.entries(CURSOR_SIZE_NAMES).map(([scale, name]) => [name, Number(scale)]));

export function viewCommand({ app, hooks, readers }) {
  return async (args) => {
    if (args.fit) {
      const fit = hooks.actions?.['zoom-fit'];
      if (fit) await fit();
      else app.zoomToFit();
    } else if (args.zoom !== undefined) {
      app.zoomAtCenter(requireNumber(args.zoom, 'zoom', 0.05, 16));
    }
    if (args.cursor_size !== undefined) {
      const scale = SCALE_OF_NAME.get(args.cursor_size);
      if (scale === undefined) fail('cursor_size must be normal, large or extra-large');
      hooks.setCursorScale(scale);
    }
    return readers.describeView();
  };
}
