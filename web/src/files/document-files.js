// Whole documents in and out of the editor: Open, Import, Save, Save As,
// Export and the files that arrive by drops and open requests.
import { TITLE_SUFFIX } from '../document/document-lifecycle.js';
import { largestTextureSide, projectBlob, readProject, writeProject, writeProjectParts } from './project-file.js';
import { isOpenableName, isProjectName, nativeFileInfo, suggestedSaveName } from './file-names.js';
import { decodeImageFile, drawOpenedImage } from './image-decoding.js';
import { fileOf, takeEarlyWork } from './file-loading.js';
import { readProjectFile } from './project-reading.js';
import { uploadIntoTarget } from '../engine/pixel-upload.js';
import { frameSteps, nextFrame, nextTask } from '../platform/next-frame.js';
import { encodeCanvas, flatCanvas } from './image-output.js';
import { flatSource } from './flat-source.js';
import { readStraightImage, straightTopDown } from './straight-image.js';

// Below this size one frame draws a whole composite well in time; above
// it a frame draws this many full-size passes of one.
const BANDED_COMPOSITE_PIXELS = 2048 * 2048;
const PASSES_PER_FRAME = 1;

const errorText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));

/**
 * deps: {
 *   native: the native file commands (native-files.js),
 *   Layer: the layer class,
 *   setTitle(text),
 *   askDiscard(): Promise<boolean>, the "discard changes?" question,
 *   recent: {add(file), render()} (optional),
 *   decode(file, largestSide), draw(decoded, layer): image decoding (optional),
 *   exportImage(imageData, target, quality): flat output (optional; without
 *     it the native encoders of `native` serve, or the web view's),
 *   writeProject(app): the project writer (optional),
 * }
 */
export function createDocumentFiles(app, deps) {
  const { native, Layer, setTitle, askDiscard } = deps;
  const recent = deps.recent ?? { add: async () => {}, render: () => {} };
  const decode = deps.decode ?? ((file, side, options) => decodeImageFile(file, side, {
    pngJob: takeEarlyWork(file, 'png', side), renderer: app.compositor.renderer, ...options,
  }));
  const draw = deps.draw ?? ((decoded, layer) => drawOpenedImage(app.brushEngine, decoded, layer));
  // Layers are compressed natively on every core where the shell offers it.
  const buildProject = deps.writeProject
    ?? ((editor) => writeProject(editor, native.deflateLayers ? { compress: native.deflateLayers } : {}));
  const options = { nativeWebp: false };
  let saving = false;

  const largestSide = () => largestTextureSide(app.compositor);
  const editInProgress = () => Boolean(app.toolManager?.pointerDown || app._pastePending);

  // The JPEG export's GPU shaders cost a few hundred milliseconds on their
  // first run: run them once where a pause does not show (while a save
  // dialog opens, right after a JPEG was opened), not in the export.
  let jpegPrepared = null;
  function prepareExport(format) {
    if (format !== 'jpg' || !native.exportJpegFile || !app.compositor?.prepareJpegPlanes) return Promise.resolve();
    jpegPrepared ??= app.compositor.prepareJpegPlanes().catch(() => { jpegPrepared = null; });
    return jpegPrepared;
  }

  async function writeToTarget(blob, target) {
    await native.writeImageFile(target.path, blob);
  }

  // The web view's encoders, for hosts without the native ones (injected
  // test hosts without the shell): the canvas premultiplies the pixels
  // again, so exact halves may come out one step off, and the encoding
  // holds the page's thread.
  async function exportImage(imageData, target, quality = 0.92) {
    const canvas = flatCanvas(imageData, target.format);
    const blob = await encodeCanvas(canvas, target.format, quality, { nativeWebp: options.nativeWebp, pixels: imageData.data });
    await writeToTarget(blob, target);
  }
  const writeFlat = deps.exportImage ?? exportImage;

  async function recordRecent(file) {
    await recent.add(file);
    recent.render();
  }

  // An opened file joins the recent files (a store that never fails
  // towards the user) at once, though its File is made in a task of its
  // own two frames later, when the opened document has been drawn: making
  // and storing a large file's File takes a while.
  function recordOpened(file) {
    const frame = () => nextFrame(500);
    const whole = frame()
      .then(frame)
      .then(nextTask)
      .then(() => fileOf(file));
    recordRecent(whole).catch(() => {});
  }

  // The two composite targets of a size the document is about to take, one a step.
  function prepareSizeSteps(steps, width, height) {
    const prepare = () => app.compositor.prepareSize?.(width, height);
    steps.add(prepare);
    steps.add(prepare);
  }

  // Each layer is made once its stream inflates well and gets its pixels
  // in one upload as soon as they are in, while the others still inflate,
  // one step per frame; the document is replaced only when all are in.
  async function openProject(file) {
    const side = largestSide();
    const layers = [];
    let failed = false;
    let preparing = false;
    let layout = null;
    const steps = frameSteps(() => !failed);
    const layerAt = (index) => {
      if (!layers[index]) {
        const entry = layout.layers[index];
        const layer = new Layer(app.compositor, entry.name, layout.width, layout.height);
        layer.visible = entry.visible;
        layer.opacity = entry.opacity;
        layer.blendMode = entry.blendMode;
        layers[index] = layer;
      }
      return layers[index];
    };
    try {
      const read = takeEarlyWork(file, 'project', side);
      layout = await readProjectFile(read ? null : await fileOf(file), side, {
        onLayout(found) {
          layout = found;
        },
        onLayerBegun(index) {
          // The first stream that inflates well shows the file is a real
          // project: the composite targets of its size come first.
          if (!preparing) {
            preparing = true;
            prepareSizeSteps(steps, layout.width, layout.height);
          }
          steps.add(() => layerAt(index));
        },
        onLayer(index, pixels) {
          steps.add(() => uploadIntoTarget(app.compositor.renderer, layerAt(index).target, pixels, layout.width, layout.height));
        },
      }, read);
      await steps.drained();
    } catch (error) {
      failed = true;
      for (const layer of layers) layer?.dispose();
      app.compositor.releasePrepared?.();
      app.requestRender();
      throw error;
    }
    const composited = await compositeAhead(layers, layout.width, layout.height);
    app.replaceDocument(layout.width, layout.height, layers, layout.activeIndex, file.name, nativeFileInfo(file));
    composited?.adopt();
    app.requestRender();
  }

  // A large document has its first composite drawn in bands, one a frame,
  // before it is installed, whether it keeps the compositor's size or
  // takes the one prepared for it: at 4096² each full pass (the background,
  // then one a layer) takes tens of milliseconds, a hundred the first time
  // at a new size, and the frame that shows the document then only copies
  // the result to the screen.
  const compositesAhead = (width, height) => Boolean(app.compositor.canCompositeInBands?.(width, height))
    && width * height >= BANDED_COMPOSITE_PIXELS;
  // withUpload: the layers' last upload was just made, in this frame.
  async function compositeAhead(layers, width, height, { withUpload = false } = {}) {
    if (!compositesAhead(width, height)) return null;
    const count = Math.ceil((layers.length + 1) / PASSES_PER_FRAME);
    const bands = app.compositor.compositeInBands(layers, count, { width, height });
    if (!withUpload) await nextFrame();
    // Bands that keep starting over (the old document redrawn every frame)
    // are given up: the document's first frame then draws all of it.
    for (let left = 3 * count; !bands.step() && left > 0; left--) await nextFrame();
    await nextFrame();
    return bands;
  }

  // What a document of the image's size needs on the GPU is made while its
  // pixels are still being decoded, one piece per task so that the window
  // keeps drawing: the composite targets, then the layer.
  async function openImage(file) {
    let early = null;
    let decoding = true;
    let decoded;
    try {
      decoded = await decode(file, largestSide(), {
        onSize(width, height) {
          const steps = frameSteps(() => decoding);
          // Each step waits for a frame: a document of the same size needs the layer only.
          if (width !== app.compositor.width || height !== app.compositor.height) prepareSizeSteps(steps, width, height);
          steps.add(() => { early = new Layer(app.compositor, 'Background', width, height); });
        },
      });
    } catch (error) {
      early?.dispose();
      app.compositor.releasePrepared?.();
      throw error;
    } finally {
      decoding = false;
    }
    if (early && (early.target.width !== decoded.width || early.target.height !== decoded.height)) {
      early.dispose();
      early = null;
    }
    // Pixels decoded on the workers go into the layer made early before
    // the document is installed, so that its composite can be drawn ahead.
    let composited = null;
    const drawnEarly = Boolean(early && decoded.kind === 'pixels' && !deps.draw && compositesAhead(decoded.width, decoded.height));
    if (drawnEarly) {
      await nextFrame();
      draw(decoded, early);
      composited = await compositeAhead([early], decoded.width, decoded.height, { withUpload: true });
    }
    app.newDocument(decoded.width, decoded.height, { background: 'none', layer: early });
    app.documentSession.file = nativeFileInfo(file);
    app.documentSession.name = file.name;
    setTitle(`${file.name}${TITLE_SUFFIX}`);
    const layer = app.layers[0];
    layer.name = 'Image';
    if (!drawnEarly || layer !== early) draw(decoded, layer);
    composited?.adopt();
    app.layersPanel?.render();
    app.requestRender();
    if (app.documentSession.file?.format === 'jpg') setTimeout(() => prepareExport('jpg'), 0);
  }

  async function openFile(file) {
    if (!file) return;
    if (isProjectName(file.name)) await openProject(file);
    else await openImage(file);
    recordOpened(file);
  }

  // An empty layer above the active one, made active; a change that cannot
  // be undone.
  function addImportLayer() {
    if (typeof app.addLayer === 'function') return app.addLayer('Imported image');
    const layer = new Layer(app.compositor, 'Imported image');
    app.layers.splice(app.activeIndex + 1, 0, layer);
    app.activeIndex += 1;
    app.history.markDirty();
    app.layersPanel?.render();
    return layer;
  }

  async function importFile(file) {
    if (!file) return;
    if (isProjectName(file.name)) throw new Error('Use Open for an Oxa Paint project.');
    const decoded = await decode(file, largestSide());
    const layer = addImportLayer();
    draw(decoded, layer);
    app.requestRender();
    recordOpened(file);
  }

  function isPlainImageDocument() {
    const [layer] = app.layers;
    return app.layers.length === 1 && layer.name === 'Image' && layer.visible && layer.opacity === 1 && layer.blendMode === 0;
  }

  function chooseSaveTarget(name, format = 'oxap') {
    return native.chooseImageFile(suggestedSaveName(name, format), format);
  }

  // The layers' streams stay on the native side, which writes the file from
  // them, while the page takes their bytes for the recent files.
  async function writeProjectNatively(target) {
    const parts = await writeProjectParts(app, { compress: native.deflateLayersHeld });
    const written = native.writeProjectFile(target.path, parts.lead, parts.streams);
    const blob = projectBlob(parts);
    await Promise.allSettled([written, blob]);
    await written;
    return blob;
  }

  async function writeDocument(target) {
    try {
      if (target.format === 'oxap') {
        if (!deps.writeProject && native.writeProjectFile && native.deflateLayersHeld) return await writeProjectNatively(target);
        const blob = await buildProject(app);
        await writeToTarget(blob, target);
        return blob;
      }
      const { compositor } = app;
      const source = flatSource(compositor, app.layers);
      const { width, height } = source;
      if (!deps.exportImage && target.format === 'jpg' && native.exportJpegFile && compositor.renderJpegPlanes) {
        // The GPU makes the samples the JPEG encoder needs, 1.5 bytes a
        // pixel instead of the read-back's 4.
        await native.exportJpegFile(target.path, compositor.renderJpegPlanes(source), 0.92);
      } else if (!deps.exportImage && native.exportImageFile) {
        // The raw read-back goes as it is: the native side turns it
        // straight with the flat-output rounding and encodes it.
        await native.exportImageFile(target.path, compositor.readPixels(source), width, height, 0.92);
      } else {
        await writeFlat(readStraightImage(compositor, source), target, 0.92);
      }
      return null;
    } finally {
      app.requestRender();
    }
  }

  async function saveDocument(saveAs = false, exportFormat = null) {
    if (saving) return;
    if (editInProgress()) {
      app.toast('Finish the current edit before saving.');
      return;
    }
    saving = true;
    const session = app.documentSession;
    try {
      const file = session.file;
      const silent = !saveAs && !exportFormat && file && (file.format === 'oxap' || isPlainImageDocument());
      let target = file;
      if (!silent) {
        const choosing = chooseSaveTarget(session.name, exportFormat ?? 'oxap');
        prepareExport(exportFormat);
        target = await choosing;
      }
      if (!target) {
        app.toast('Save cancelled');
        return;
      }
      if (app.documentSession !== session || editInProgress()) return;
      app.toolManager?.current?.commitNow?.();
      const checkpoint = app.history.checkpoint();
      const projectBlob = await writeDocument(target);
      if (!exportFormat) {
        session.file = target;
        session.name = target.name;
        if (app.documentSession === session) {
          app.history.markSaved(checkpoint);
          setTitle(`${target.name}${TITLE_SUFFIX}`);
        }
        if (projectBlob) {
          const written = new File([projectBlob], target.name, { type: '' });
          written.nativePath = target.path;
          await recordRecent(written);
        }
      }
      app.toast(`${exportFormat ? 'Exported ' : 'Saved '}${target.name}`);
    } catch (error) {
      app.toast(`Could not save image: ${errorText(error)}`);
    } finally {
      saving = false;
    }
  }

  async function openRequestedFiles(files) {
    if (files.length !== 1) {
      app.toast('Open one image at a time.');
      return;
    }
    const [file] = files;
    if (!isOpenableName(file.name)) {
      app.toast('Open an Oxa Paint project or a PNG, JPEG, WebP or EXR image.');
      return;
    }
    await openFromUser(file);
  }

  // The user's own Open (and a recent entry): a changed document asks
  // before it is replaced. Automation calls openFile directly.
  async function openFromUser(file) {
    if (!file) return;
    if (app.history.dirty && !(await askDiscard())) return;
    await openFile(file);
  }

  // The open-files bridge's handlers.
  async function openPaths(paths) {
    if (paths.length !== 1) {
      app.toast('Open one image at a time.');
      return;
    }
    const file = await native.readNativeFile(paths[0]);
    await openRequestedFiles([file]);
  }

  function reportOpenError(error) {
    app.toast(`Could not open image: ${errorText(error)}`);
  }

  const actions = {
    open: async () => openFromUser(await native.pickImageFile(true)),
    import: async () => importFile(await native.pickImageFile(false)),
    save: () => saveDocument(),
    'save-as': () => saveDocument(true),
    'export-png': () => saveDocument(false, 'png'),
    'export-jpg': () => saveDocument(false, 'jpg'),
    'export-webp': () => saveDocument(false, 'webp'),
  };

  return {
    openFile, importFile, saveDocument, openRequestedFiles, openFromUser, openPaths, reportOpenError,
    isPlainImageDocument, chooseSaveTarget, exportImage, writeToTarget, actions, options,
    encodeReadBack: native.encodeImage ?? null, prepareExport,
    readProject, writeProject: buildProject, pixels: { straightTopDown },
    isSaving: () => saving,
  };
}
