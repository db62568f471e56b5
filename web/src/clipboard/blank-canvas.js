// Whether the document is still an untouched canvas: "none" (every layer
// transparent), "white" (an opaque white bottom layer, the rest
// transparent) or null. blankKind(target): a promise of the layer's kind
// (1 transparent, 2 opaque white, 0 neither) as the target is when it is
// called; writes: the compositor's write counter.
//
// Layers are tested one after another from the bottom, each once the one
// below has answered, so the window draws in between; a layer about to be
// written or disposed before its turn is tested at that moment, so every
// answer is about the layers as they were when the test began.
import { readAsyncInTurns } from '../engine/reads-in-turns.js';

export async function detectBlankCanvas(layers, blankKind, writes) {
  let result = 'none';
  const jobs = layers.map(({ target }) => ({ target, read: () => blankKind(target) }));
  await readAsyncInTurns(writes, jobs, (index, kind) => {
    if (kind === 0 || (kind === 2 && index > 0)) {
      result = null;
      return false;
    }
    if (kind === 2) result = 'white';
    return true;
  });
  return result;
}
