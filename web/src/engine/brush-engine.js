// Strokes, shapes, fills and images. A stroke is built in a document-size
// stroke buffer that keeps the strongest coverage any dab laid per pixel; the
// buffer is combined with the untouched layer into the layer's preview target
// after each segment and committed into the layer when the stroke ends.
import { Scene, OrthographicCamera, Mesh, PlaneGeometry, Vector2, Vector3, Vector4 } from 'three';
import { passMaterial } from './materials.js';
import { maximumBlend, overBlend, eraseBlend, replaceBlend } from './blend-equations.js';
import { makePaperTexture, paperSide } from './paper-texture.js';
import { quadTargetRect, rectUnion, rectClip, rectIsEmpty } from './pixel-rect.js';
import { selectionMaskTexture } from '../core/client.js';
import { stampFragment } from './shaders/stamp.frag.js';
import { flatFragment } from './shaders/flat.frag.js';
import { ellipseFragment } from './shaders/ellipse.frag.js';
import { imageFragment } from './shaders/image.frag.js';
import { hdrFragment } from './shaders/hdr.frag.js';
import { eraseTextureFragment } from './shaders/erase-texture.frag.js';
import { copyFragment } from './shaders/copy.frag.js';
import { combineFragment } from './shaders/combine.frag.js';

/** Hardness of the ellipse operations: an edge about two pixels wide. */
export function ellipseHardness(rx, ry) {
  return 0.99 * Math.max(0, 1 - 2 / Math.max(Math.abs(rx), Math.abs(ry)));
}

export class BrushEngine {
  // What the last combine into a preview target was made from; a combine
  // with the same inputs only needs the rectangle the stroke buffer gained.
  #combined = null;
  #strokeDirty = null;

  constructor(compositor, options = {}) {
    this.compositor = compositor;
    this.renderer = compositor.renderer;
    this.scene = new Scene();
    this.camera = new OrthographicCamera(0, 1, 0, 1, 0.1, 10);
    this.camera.position.z = 1;
    this.mesh = new Mesh(new PlaneGeometry(1, 1), null);
    this.mesh.frustumCulled = false;
    this.scene.add(this.mesh);
    this.paperSize = options.paperSize ?? paperSide();
    this.paperTexture = makePaperTexture(options.paperBytes, this.paperSize);

    const white = new Vector3(1, 1, 1);
    this.stampMat = passMaterial(
      stampFragment,
      {
        uColor: { value: white.clone() },
        uHardness: { value: 0.7 },
        uFlow: { value: 1 },
        uRadius: { value: 1 },
        uHalfLength: { value: 0 },
        uQuadSize: { value: new Vector2(1, 1) },
        uChalk: { value: 0 },
        uDir: { value: new Vector2(1, 0) },
        uPaper: { value: this.paperTexture },
        uPaperSize: { value: this.paperSize },
        uTargetHeight: { value: 1 },
      },
      maximumBlend,
    );
    this.rectMat = passMaterial(flatFragment, { uColor: { value: new Vector4(1, 1, 1, 1) } }, overBlend);
    this.ellipseMat = passMaterial(
      ellipseFragment,
      { uColor: { value: white.clone() }, uHardness: { value: 0.7 }, uFlow: { value: 1 } },
      overBlend,
    );
    this.imageMat = passMaterial(imageFragment, { uTex: { value: null } }, overBlend);
    this.eraseTexMat = passMaterial(eraseTextureFragment, { uTex: { value: null } }, eraseBlend);
    this.hdrMat = passMaterial(hdrFragment, { uTex: { value: null }, uExposure: { value: 1 } }, overBlend);
    this.blitMat = passMaterial(copyFragment, { uTex: { value: null } }, replaceBlend);
    this.combineMat = passMaterial(combineFragment, {
      uLayer: { value: null },
      uStroke: { value: null },
      uMask: { value: null },
      uUseMask: { value: false },
      uErase: { value: false },
    });
    this.strokeTarget = null;
    this.activeMaskTexture = null;
    this.direction = new Vector2(1, 0);
  }

  // --- the quad draw ----------------------------------------------------------

  // Draws material on a quad centred at (cx, cy) of size (w, h) rotated by
  // angle, in document pixels of the target; the write is limited to the
  // quad's bounds so that what changed stays known.
  #drawQuad(material, target, cx, cy, w, h, angle = 0) {
    const { camera, mesh } = this;
    camera.left = 0;
    camera.right = target.width;
    camera.top = 0;
    camera.bottom = target.height;
    camera.updateProjectionMatrix();
    mesh.position.set(cx, cy, 0);
    mesh.scale.set(w, h, 1);
    mesh.rotation.set(0, 0, angle);
    mesh.material = material;
    const bounds = quadTargetRect(cx, cy, w, h, angle, target.height);
    const rect = rectClip(bounds, target.width, target.height);
    if (rectIsEmpty(rect)) return null;
    target.scissor.set(rect.x, rect.y, rect.w, rect.h);
    target.scissorTest = true;
    try {
      this.renderer.setRenderTarget(target);
      this.renderer.render(this.scene, camera);
    } finally {
      target.scissorTest = false;
    }
    return rect;
  }

  #ensureStrokeTarget() {
    const { width, height } = this.compositor;
    if (!this.strokeTarget || this.strokeTarget.width !== width || this.strokeTarget.height !== height) {
      this.strokeTarget?.dispose();
      this.strokeTarget = this.compositor.makeTarget(width, height);
      this.#combined = null;
    }
    return this.strokeTarget;
  }

  #stampIntoStroke(material, cx, cy, w, h, angle) {
    const rect = this.#drawQuad(material, this.#ensureStrokeTarget(), cx, cy, w, h, angle);
    if (rect) this.#strokeDirty = rectUnion(this.#strokeDirty, rect);
  }

  // --- strokes ------------------------------------------------------------------

  beginStroke() {
    const target = this.#ensureStrokeTarget();
    this.compositor.clearTarget(target);
    this.#strokeDirty = null;
    this.#combined = null;
  }

  setActiveSelectionMask(selection) {
    this.clearActiveSelectionMask();
    if (selection) this.activeMaskTexture = selectionMaskTexture(this.compositor, selection);
  }

  clearActiveSelectionMask() {
    this.activeMaskTexture?.dispose();
    this.activeMaskTexture = null;
  }

  strokeSegment(x0, y0, x1, y1, options) {
    const { color } = options;
    const dx = x1 - x0;
    const dy = y1 - y0;
    const length = Math.hypot(dx, dy);
    if (length > 0.001) this.direction.set(dx / length, dy / length);
    const radius = options.size / 2;
    const margin = radius + 1.5;
    const quadLength = length + 2 * margin;
    const quadWidth = 2 * margin;
    const u = this.stampMat.uniforms;
    u.uColor.value.set(color.r, color.g, color.b);
    u.uHardness.value = Math.min(options.hardness, 1);
    u.uFlow.value = options.flow * (options.erase ? 1 : color.a);
    u.uRadius.value = radius;
    u.uHalfLength.value = length / 2;
    u.uQuadSize.value.set(quadLength, quadWidth);
    u.uChalk.value = options.chalk ? 1 : 0;
    u.uDir.value.copy(this.direction);
    u.uTargetHeight.value = this.compositor.height;
    this.#stampIntoStroke(this.stampMat, (x0 + x1) / 2, (y0 + y1) / 2, quadLength, quadWidth, Math.atan2(dy, dx));
  }

  stampRect(x, y, w, h, color) {
    if (w === 0 || h === 0) return;
    this.rectMat.uniforms.uColor.value.set(color.r, color.g, color.b, color.a);
    this.#stampIntoStroke(this.rectMat, x + w / 2, y + h / 2, Math.abs(w), Math.abs(h), 0);
  }

  stampEllipse(cx, cy, rx, ry, color) {
    if (rx === 0 || ry === 0) return;
    this.#setEllipse(rx, ry, color);
    this.#stampIntoStroke(this.ellipseMat, cx, cy, 2 * Math.abs(rx), 2 * Math.abs(ry), 0);
  }

  #setEllipse(rx, ry, color) {
    const u = this.ellipseMat.uniforms;
    u.uColor.value.set(color.r, color.g, color.b);
    u.uFlow.value = color.a;
    u.uHardness.value = ellipseHardness(rx, ry);
  }

  updateStrokePreview(layer, erase) {
    const stroke = this.#ensureStrokeTarget();
    const preview = layer.ensurePreviewTarget();
    const writes = this.compositor.writes;
    const erasing = Boolean(erase);
    const last = this.#combined;
    const incremental =
      last &&
      last.layer === layer &&
      last.preview === preview &&
      last.layerTarget === layer.target &&
      last.mask === this.activeMaskTexture &&
      last.erase === erasing &&
      last.stroke === stroke &&
      last.previewGeneration === writes.generation(preview.texture) &&
      last.layerGeneration !== null &&
      last.layerGeneration === writes.generation(layer.target.texture);

    const u = this.combineMat.uniforms;
    u.uLayer.value = layer.target.texture;
    u.uStroke.value = stroke.texture;
    u.uMask.value = this.activeMaskTexture;
    u.uUseMask.value = Boolean(this.activeMaskTexture);
    u.uErase.value = erasing;
    const region = incremental ? this.#strokeDirty : null;
    if (!incremental || (region && !rectIsEmpty(region))) {
      if (region) {
        preview.scissor.set(region.x, region.y, region.w, region.h);
        preview.scissorTest = true;
      }
      try {
        this.compositor.renderQuad(this.combineMat, preview);
      } finally {
        preview.scissorTest = false;
      }
    }
    u.uMask.value = null;
    layer.previewTexture = preview.texture;
    this.#strokeDirty = null;
    this.#combined = {
      layer,
      preview,
      layerTarget: layer.target,
      mask: this.activeMaskTexture,
      erase: erasing,
      stroke,
      previewGeneration: writes.generation(preview.texture),
      layerGeneration: writes.generation(layer.target.texture),
    };
  }

  endStroke(layer, erase) {
    this.updateStrokePreview(layer, erase);
    layer.commitPreview();
    this.#combined = null;
  }

  // --- direct drawing -------------------------------------------------------------

  fillRect(layer, x, y, w, h, color) {
    if (w === 0 || h === 0) return;
    this.rectMat.uniforms.uColor.value.set(color.r, color.g, color.b, color.a);
    this.#drawQuad(this.rectMat, layer.target, x + w / 2, y + h / 2, Math.abs(w), Math.abs(h));
  }

  fillEllipse(layer, cx, cy, rx, ry, color) {
    if (rx === 0 || ry === 0) return;
    this.#setEllipse(rx, ry, color);
    this.#drawQuad(this.ellipseMat, layer.target, cx, cy, 2 * Math.abs(rx), 2 * Math.abs(ry));
  }

  // Texture draws use a negative height: texture row v = 1 lands on the
  // rectangle's top edge, so bottom-row-first textures come out upright.
  #drawTextureQuad(material, target, texture, x, y, w, h) {
    if (w === 0 || h === 0) return;
    material.uniforms.uTex.value = texture;
    this.#drawQuad(material, target, x + w / 2, y + h / 2, w, -h);
    material.uniforms.uTex.value = null;
  }

  drawTextureToTarget(target, texture, x, y, w, h) {
    this.#drawTextureQuad(this.imageMat, target, texture, x, y, w, h);
  }

  drawTexture(layer, texture, x, y, w, h) {
    this.drawTextureToTarget(layer.target, texture, x, y, w, h);
  }

  drawHDRTexture(layer, texture, x, y, w, h, exposure = 1) {
    this.hdrMat.uniforms.uExposure.value = exposure;
    this.#drawTextureQuad(this.hdrMat, layer.target, texture, x, y, w, h);
  }

  eraseByTexture(layer, texture, x, y, w, h) {
    this.#drawTextureQuad(this.eraseTexMat, layer.target, texture, x, y, w, h);
  }

  blitInto(target, texture, x, y, w, h) {
    this.#drawTextureQuad(this.blitMat, target, texture, x, y, w, h);
  }
}
