// Layer and document snapshots: the raw premultiplied pixels (bottom row
// first) of layers, read once straight into the snapshot's own array.

/**
 * LayerSnapshot {layer, width, height, pixels} of the layer as it is now;
 * `pixels`, when given, are its raw bytes already read back.
 */
export function takeLayerSnapshot(compositor, layer, pixels = compositor.readPixels(layer.target)) {
  const { width, height } = layer.target;
  return { layer, width, height, pixels };
}

/**
 * Writes a layer snapshot back. Refused (false, nothing changes) when the
 * layer's target no longer has the snapshot's size.
 */
export function restoreLayerSnapshot(compositor, snapshot) {
  const { layer } = snapshot;
  if (layer.target.width !== snapshot.width || layer.target.height !== snapshot.height) return false;
  compositor.writePixels(layer.target, snapshot.pixels);
  return true;
}

/** DocumentSnapshot {width, height, layers} of the given layers, in order. */
export function takeDocumentSnapshot(compositor, layers) {
  return {
    width: compositor.width,
    height: compositor.height,
    layers: layers.map((layer) => takeLayerSnapshot(compositor, layer)),
  };
}

/** Puts the canvas size and the pixels of every layer in the snapshot back. */
export function restoreDocumentSnapshot(compositor, snapshot) {
  if (compositor.width !== snapshot.width || compositor.height !== snapshot.height) {
    compositor.resize(snapshot.width, snapshot.height);
  }
  for (const snap of snapshot.layers) {
    const { layer } = snap;
    if (layer.target.width !== snap.width || layer.target.height !== snap.height) {
      layer.target.dispose();
      layer.target = compositor.makeTarget(snap.width, snap.height);
    }
    dropPreviewTarget(layer);
    compositor.writePixels(layer.target, snap.pixels);
  }
}

/**
 * Remakes, at the canvas size, every layer whose target has another size,
 * keeping its pixels anchored at the top-left corner (what falls outside is
 * cut, new area is transparent). Layers outside a document snapshot would
 * otherwise keep the size they had when the restored size was left.
 */
export function fitLayersToCanvas(compositor, layers) {
  for (const layer of layers) {
    const { target } = layer;
    if (target.width === compositor.width && target.height === compositor.height) continue;
    layer.target = compositor.copyTargetTopLeft(target, compositor.width, compositor.height);
    target.dispose();
    dropPreviewTarget(layer);
  }
}

function dropPreviewTarget(layer) {
  if (layer.previewTarget) layer.previewTarget.dispose();
  layer.previewTarget = null;
  layer.cancelPreview();
}

export function layerSnapshotBytes(snapshot) {
  return snapshot ? snapshot.pixels.byteLength : 0;
}

export function documentSnapshotBytes(snapshot) {
  if (!snapshot) return 0;
  let bytes = 0;
  for (const snap of snapshot.layers) bytes += snap.pixels.byteLength;
  return bytes;
}
