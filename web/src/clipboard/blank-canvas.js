// Whether the document is still an untouched canvas: "none" (every layer
// transparent), "white" (an opaque white bottom layer, the rest
// transparent) or null. blankKind(target): a promise of the layer's kind
// (1 transparent, 2 opaque white, 0 neither), as the target is when it is
// called.
//
// Layers are tested one after another from the bottom, each once the one
// below has answered, so the window draws in between; a layer about to be
// written or disposed before its turn is tested at that moment, so every
// answer is about the layers as they were when the test began.
export async function detectBlankCanvas(layers, blankKind, writes = null) {
  const kinds = layers.map(() => null);
  const start = (index) => {
    if (!kinds[index]) {
      // Called at once: inside a write, the test must be issued before it.
      try {
        kinds[index] = Promise.resolve(blankKind(layers[index].target));
      } catch (error) {
        kinds[index] = Promise.reject(error);
      }
      // A test begun early whose answer is no longer needed fails quietly.
      kinds[index].catch(() => {});
    }
    return kinds[index];
  };
  const startFor = (target) => layers.forEach((layer, index) => { if (layer.target === target) start(index); });
  const stopWatching = writes?.beforeWrite(startFor) ?? (() => {});
  const restore = layers.map(({ target }) => {
    const { dispose } = target;
    target.dispose = function disposeAfterTesting(...args) {
      startFor(target);
      return dispose.apply(this, args);
    };
    return () => { target.dispose = dispose; };
  });
  try {
    let result = 'none';
    for (let index = 0; index < layers.length; index += 1) {
      const kind = await start(index);
      if (kind === 0 || (kind === 2 && index > 0)) return null;
      if (kind === 2) result = 'white';
    }
    return result;
  } finally {
    stopWatching();
    for (const undo of restore) undo();
  }
}
