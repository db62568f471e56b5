// Whole documents in and out of the editor: Open, Import, Save, Save As,
// Export and the files that arrive by drops and open requests.
import { TITLE_SUFFIX } from '../document/document-lifecycle.js';
import { largestTextureSide, readProject, writeProject } from './project-file.js';
import { isOpenableName, isProjectName, nativeFileInfo, suggestedSaveName } from './file-names.js';
import { decodeImageFile, drawOpenedImage } from './image-decoding.js';
import { encodeCanvas, flatCanvas } from './image-output.js';
import { flatSource } from './flat-source.js';
import { readStraightImage, straightTopDown } from './straight-image.js';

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
  const decode = deps.decode ?? decodeImageFile;
  const draw = deps.draw ?? ((decoded, layer) => drawOpenedImage(app.brushEngine, decoded, layer));
  // Layers are compressed natively on every core where the shell offers it.
  const buildProject = deps.writeProject
    ?? ((target) => writeProject(target, native.deflateLayers ? { compress: native.deflateLayers } : {}));
  const options = { nativeWebp: false };
  let saving = false;

  const largestSide = () => largestTextureSide(app.compositor);
  const editInProgress = () => Boolean(app.toolManager?.pointerDown || app._pastePending);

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

  async function openProject(file) {
    const project = await readProject(file, largestSide());
    const layers = [];
    try {
      for (const entry of project.layers) {
        const layer = new Layer(app.compositor, entry.name, project.width, project.height);
        layers.push(layer);
        layer.visible = entry.visible;
        layer.opacity = entry.opacity;
        layer.blendMode = entry.blendMode;
        app.compositor.writePixels(layer.target, entry.pixels);
        // The uploaded bytes are not needed any longer.
        entry.pixels = null;
      }
    } catch (error) {
      for (const layer of layers) layer.dispose();
      app.requestRender();
      throw error;
    }
    app.replaceDocument(project.width, project.height, layers, project.activeIndex, file.name, nativeFileInfo(file));
    app.requestRender();
  }

  async function openImage(file) {
    const decoded = await decode(file, largestSide());
    app.newDocument(decoded.width, decoded.height, { background: 'none' });
    app.documentSession.file = nativeFileInfo(file);
    app.documentSession.name = file.name;
    setTitle(`${file.name}${TITLE_SUFFIX}`);
    const layer = app.layers[0];
    layer.name = 'Image';
    draw(decoded, layer);
    app.layersPanel?.render();
    app.requestRender();
  }

  async function openFile(file) {
    if (!file) return;
    if (isProjectName(file.name)) await openProject(file);
    else await openImage(file);
    await recordRecent(file);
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
    await recordRecent(file);
  }

  function isPlainImageDocument() {
    const [layer] = app.layers;
    return app.layers.length === 1 && layer.name === 'Image' && layer.visible && layer.opacity === 1 && layer.blendMode === 0;
  }

  function chooseSaveTarget(name, format = 'oxap') {
    return native.chooseImageFile(suggestedSaveName(name, format), format);
  }

  async function writeDocument(target) {
    try {
      if (target.format === 'oxap') {
        const blob = await buildProject(app);
        await writeToTarget(blob, target);
        return blob;
      }
      const source = flatSource(app.compositor, app.layers);
      if (!deps.exportImage && native.exportImageFile) {
        // The raw read-back goes as it is: the native side turns it
        // straight with the flat-output rounding and encodes it.
        await native.exportImageFile(target.path, app.compositor.readPixels(source), source.width, source.height, 0.92);
      } else {
        await writeFlat(readStraightImage(app.compositor, source), target, 0.92);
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
      const target = silent ? file : await chooseSaveTarget(session.name, exportFormat ?? 'oxap');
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
    encodeReadBack: native.encodeImage ?? null,
    readProject, writeProject: buildProject, pixels: { straightTopDown },
    isSaving: () => saving,
  };
}
