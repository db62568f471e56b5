// One layer of the document: its render target and the preview protocol
// (ensurePreviewTarget, render into it, set previewTexture, then
// commitPreview or cancelPreview).

let nextLayerId = 1;

export class Layer {
  // Set when the preview target is handed out for rendering; only then does
  // a commit exchange the targets, so a commit without a fresh preview can
  // never bring back the older pixels left in the scratch target.
  #previewRendered = false;

  constructor(compositor, name, width, height) {
    this.id = nextLayerId++;
    this.name = name ?? `Layer ${this.id}`;
    this.compositor = compositor;
    this.target = compositor.makeTarget(width ?? compositor.width, height ?? compositor.height);
    this.visible = true;
    this.opacity = 1;
    this.blendMode = 0;
    this.previewTexture = null;
    this.previewTarget = null;
    this.previewOffset = { x: 0, y: 0 };
    compositor.registeredLayers?.add(this);
  }

  ensurePreviewTarget() {
    const { width, height } = this.compositor;
    if (!this.previewTarget || this.previewTarget.width !== width || this.previewTarget.height !== height) {
      this.previewTarget?.dispose();
      this.previewTarget = this.compositor.makeTarget(width, height);
    }
    this.#previewRendered = true;
    return this.previewTarget;
  }

  commitPreview() {
    if (this.previewTarget && this.#previewRendered) {
      const pixels = this.previewTarget;
      this.previewTarget = this.target;
      this.target = pixels;
    }
    this.previewTexture = null;
    this.#previewRendered = false;
  }

  cancelPreview() {
    this.previewTexture = null;
    this.previewOffset = { x: 0, y: 0 };
    this.#previewRendered = false;
  }

  /** True while an edit is being previewed on this layer and not yet ended. */
  get previewLive() {
    return (
      this.#previewRendered ||
      this.previewTexture != null ||
      (this.previewOffset?.x ?? 0) !== 0 ||
      (this.previewOffset?.y ?? 0) !== 0
    );
  }

  clear() {
    this.compositor.clearTarget(this.target);
  }

  dispose() {
    this.target.dispose();
    this.previewTarget?.dispose();
    this.previewTarget = null;
    this.previewTexture = null;
    this.#previewRendered = false;
    this.compositor.registeredLayers?.delete(this);
  }
}
