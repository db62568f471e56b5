// A stand-in for the GPU compositor: a target's pixels are one opaque value,
// and a read-back carries that value with the byte count of the real array.
export class FakeTarget {
  constructor(width, height, value = null) {
    this.width = width;
    this.height = height;
    this.value = value;
    this.disposed = 0;
  }
  dispose() {
    this.disposed++;
  }
}

export class FakeCompositor {
  constructor(width = 4, height = 3) {
    this.width = width;
    this.height = height;
    this.reads = 0;
    this.live = false;
  }
  makeTarget(width, height) {
    return new FakeTarget(width, height);
  }
  resize(width, height) {
    this.width = width;
    this.height = height;
  }
  readPixels(target) {
    this.reads++;
    return { byteLength: target.width * target.height * 4, value: target.value };
  }
  writePixels(target, pixels) {
    if (pixels.byteLength !== target.width * target.height * 4) throw new Error('size mismatch');
    target.value = pixels.value;
  }
  copyTargetTopLeft(target, width, height) {
    return new FakeTarget(width, height, `${target.value} fitted`);
  }
  hasLivePreview() {
    return this.live;
  }
}

export class FakeLayer {
  constructor(compositor, value, width = compositor.width, height = compositor.height) {
    this.target = new FakeTarget(width, height, value);
    this.previewTarget = null;
    this.cancelled = 0;
  }
  cancelPreview() {
    this.cancelled++;
  }
}

/** An undoable operation that counts its calls. */
export function countingOp(layers = [], bytes = 0) {
  const op = {
    layers,
    bytes,
    undos: 0,
    redos: 0,
    disposals: 0,
    undo() {
      op.undos++;
    },
    redo() {
      op.redos++;
    },
    dispose() {
      op.disposals++;
    },
  };
  return op;
}
