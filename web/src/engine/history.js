// The document's undo and redo stacks and its clean/dirty state. Entries hold
// only the state before an edit; the opposite state is read when an entry is
// undone or redone.
import {
  takeLayerSnapshot,
  restoreLayerSnapshot,
  takeDocumentSnapshot,
  restoreDocumentSnapshot,
  fitLayersToCanvas,
  layerSnapshotBytes,
  documentSnapshotBytes,
} from './snapshots.js';

export const HISTORY_MAX_ENTRIES = 24;
export const HISTORY_MAX_BYTES = 268435456;

const freshToken = () => Symbol('history state');

export function entryBytes(entry) {
  return (
    (entry.op ? Number(entry.op.bytes) || 0 : 0) +
    layerSnapshotBytes(entry.before) +
    layerSnapshotBytes(entry.after) +
    documentSnapshotBytes(entry.beforeDoc) +
    documentSnapshotBytes(entry.afterDoc)
  );
}

function entryRefersTo(entry, layer) {
  if (entry.before?.layer === layer || entry.after?.layer === layer) return true;
  if (entry.op && Array.isArray(entry.op.layers) && entry.op.layers.includes(layer)) return true;
  for (const doc of [entry.beforeDoc, entry.afterDoc]) {
    if (doc && doc.layers.some((snap) => snap.layer === layer)) return true;
  }
  return false;
}

function disposeEntry(entry) {
  if (entry.op && typeof entry.op.dispose === 'function') entry.op.dispose();
}

export class History {
  /**
   * options.documentLayers: a function giving the document's present layers;
   * after a document snapshot is restored, those of another size than the
   * canvas are remade at the canvas size, pixels anchored top-left.
   */
  constructor(compositor, options = {}) {
    this.compositor = compositor;
    this.undoStack = [];
    this.redoStack = [];
    this.current = freshToken();
    this.untracked = freshToken();
    this.saved = this.checkpoint();
    this.onChange = null;
    this.onDocumentRestore = null;
    this.documentLayers = options.documentLayers ?? null;
    this.maxEntries = options.maxEntries ?? HISTORY_MAX_ENTRIES;
    this.maxBytes = options.maxBytes ?? HISTORY_MAX_BYTES;
    this.liveEditHolds = new Set();
  }

  // --- recording ---------------------------------------------------------

  // pixels: the layer's raw bytes as they are now, when the caller has read
  // them back already (asynchronously); otherwise they are read here.
  push(layer, label = 'Edit', pixels = undefined) {
    this.#record({ label, before: takeLayerSnapshot(this.compositor, layer, pixels) });
  }

  pushDocument(layers, label = 'Document change') {
    this.#record({ label, beforeDoc: takeDocumentSnapshot(this.compositor, layers) });
  }

  pushOp(label, op) {
    this.#record({ label, op });
  }

  #record(payload) {
    const afterState = freshToken();
    this.undoStack.push({ label: payload.label, beforeState: this.current, afterState, ...payload });
    this.current = afterState;
    const discarded = this.redoStack;
    this.redoStack = [];
    for (const entry of discarded) disposeEntry(entry);
    while (
      this.undoStack.length > 1 &&
      (this.undoStack.length > this.maxEntries || this.bytesHeld() > this.maxBytes)
    ) {
      disposeEntry(this.undoStack.shift());
    }
    this.#changed();
  }

  // --- the live-edit guard ------------------------------------------------

  /**
   * Holds undo, redo and jumps off while an edit is in progress (they answer
   * false as a refused restore does). Answers the function that releases the
   * hold; releasing twice is harmless.
   */
  beginLiveEdit() {
    const hold = {};
    this.liveEditHolds.add(hold);
    return () => this.liveEditHolds.delete(hold);
  }

  /** True while a hold is taken or a layer shows a preview not yet committed. */
  get liveEdit() {
    if (this.liveEditHolds.size > 0) return true;
    return Boolean(this.compositor.hasLivePreview?.());
  }

  // --- moving through the history ------------------------------------------

  canUndo() {
    return this.undoStack.length > 0;
  }

  canRedo() {
    return this.redoStack.length > 0;
  }

  undo() {
    if (this.undoStack.length === 0 || this.liveEdit) return false;
    const entry = this.undoStack[this.undoStack.length - 1];
    let moved;
    if (entry.op) {
      // An operation that can no longer be undone answers false: refused.
      if (entry.op.undo() === false) return false;
      moved = entry;
    } else if (entry.beforeDoc) {
      const afterDoc = takeDocumentSnapshot(this.compositor, entry.beforeDoc.layers.map((s) => s.layer));
      this.#restoreDocument(entry.beforeDoc);
      moved = { label: entry.label, beforeState: entry.beforeState, afterState: entry.afterState, afterDoc };
    } else {
      if (!this.#fits(entry.before)) return false;
      const after = takeLayerSnapshot(this.compositor, entry.before.layer);
      restoreLayerSnapshot(this.compositor, entry.before);
      moved = { label: entry.label, beforeState: entry.beforeState, afterState: entry.afterState, after };
    }
    this.undoStack.pop();
    this.redoStack.push(moved);
    this.current = entry.beforeState;
    this.#trimAfterRestore(moved);
    this.#changed();
    return true;
  }

  redo() {
    if (this.redoStack.length === 0 || this.liveEdit) return false;
    const entry = this.redoStack[this.redoStack.length - 1];
    let moved;
    if (entry.op) {
      if (entry.op.redo() === false) return false;
      moved = entry;
    } else if (entry.afterDoc) {
      const beforeDoc = takeDocumentSnapshot(this.compositor, entry.afterDoc.layers.map((s) => s.layer));
      moved = { label: entry.label, beforeState: entry.beforeState, afterState: entry.afterState, beforeDoc };
      this.#restoreDocument(entry.afterDoc);
    } else {
      if (!this.#fits(entry.after)) return false;
      const before = takeLayerSnapshot(this.compositor, entry.after.layer);
      restoreLayerSnapshot(this.compositor, entry.after);
      moved = { label: entry.label, beforeState: entry.beforeState, afterState: entry.afterState, before };
    }
    this.redoStack.pop();
    this.undoStack.push(moved);
    this.current = entry.afterState;
    this.#trimAfterRestore(moved);
    this.#changed();
    return true;
  }

  /** Undoes or redoes until the entry at index is the last applied one. */
  jumpTo(index) {
    let changed = false;
    while (this.undoStack.length - 1 > index) {
      if (!this.undo()) return changed;
      changed = true;
    }
    while (this.undoStack.length - 1 < index) {
      if (!this.redo()) return changed;
      changed = true;
    }
    return changed;
  }

  timeline() {
    const entries = this.undoStack.map((e) => e.label);
    for (let i = this.redoStack.length - 1; i >= 0; i--) entries.push(this.redoStack[i].label);
    return { entries, cursor: this.undoStack.length - 1 };
  }

  #fits(snapshot) {
    const { target } = snapshot.layer;
    return target.width === snapshot.width && target.height === snapshot.height;
  }

  #restoreDocument(snapshot) {
    restoreDocumentSnapshot(this.compositor, snapshot);
    const layers = this.documentLayers?.();
    if (layers) fitLayersToCanvas(this.compositor, layers);
    this.onDocumentRestore?.();
  }

  // A restore can raise the bytes held (the snapshot read for the other
  // stack may be larger than the one written back): trim the oldest undo
  // entries, then the farthest redo entries, never the entry just moved.
  #trimAfterRestore(keep) {
    while (this.bytesHeld() > this.maxBytes) {
      let index = this.undoStack.findIndex((e) => e !== keep);
      let stack = this.undoStack;
      if (index < 0) {
        index = this.redoStack.findIndex((e) => e !== keep);
        stack = this.redoStack;
      }
      if (index < 0) return;
      disposeEntry(stack.splice(index, 1)[0]);
    }
  }

  // --- clean and dirty ----------------------------------------------------

  checkpoint() {
    return { state: this.current, untracked: this.untracked };
  }

  markSaved(checkpoint = this.checkpoint()) {
    this.saved = checkpoint;
  }

  markDirty() {
    this.untracked = freshToken();
  }

  get dirty() {
    return this.current !== this.saved.state || this.untracked !== this.saved.untracked;
  }

  // --- forgetting -----------------------------------------------------------

  clear() {
    for (const entry of this.undoStack) disposeEntry(entry);
    for (const entry of this.redoStack) disposeEntry(entry);
    this.undoStack = [];
    this.redoStack = [];
    this.current = freshToken();
    this.markSaved(this.checkpoint());
    this.#changed();
  }

  forgetLayer(layer) {
    const keep = (stack) =>
      stack.filter((entry) => {
        if (!entryRefersTo(entry, layer)) return true;
        disposeEntry(entry);
        return false;
      });
    this.undoStack = keep(this.undoStack);
    this.redoStack = keep(this.redoStack);
    this.#changed();
  }

  bytesHeld() {
    let bytes = 0;
    for (const entry of this.undoStack) bytes += entryBytes(entry);
    for (const entry of this.redoStack) bytes += entryBytes(entry);
    return bytes;
  }

  #changed() {
    this.onChange?.();
  }
}
