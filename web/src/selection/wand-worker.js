// The wand's worker: one click's pixel work per message. The answer's
// arrays are handed back, not copied.
import { wandSelection } from './wand-selection.js';

self.onmessage = (event) => {
  const { id, job } = event.data;
  let result;
  try {
    result = wandSelection(job);
  } catch (error) {
    self.postMessage({ id, error: String(error?.message ?? error) });
    return;
  }
  const transfer = result.selection
    ? [result.selection.mask.buffer, result.outline.starts.buffer, result.outline.xy.buffer]
    : [];
  self.postMessage({ id, result }, transfer);
};
