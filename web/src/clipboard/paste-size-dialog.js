// The question asked before an image larger than a blank canvas is pasted:
// enlarge the canvas to hold it, paste it cropped, or cancel. Enlarging is
// offered only when the enlarged canvas stays within the editor's limits.
import { whenClosed } from '../dialogs/modal.js';

// image {w, h}, canvas {width, height}, largestSide: the widest canvas side
// allowed. Resolves "cancel", "crop" or "resize".
export async function askPasteSize(doc, image, canvas, largestSide) {
  const dialog = doc.getElementById('paste-size-dialog');
  if (!dialog) return 'cancel';
  const width = Math.max(image.w, canvas.width);
  const height = Math.max(image.h, canvas.height);
  const canEnlarge = width <= largestSide && height <= largestSide;
  const sizes = `The clipboard image is ${image.w} × ${image.h} px; this blank canvas is ${canvas.width} × ${canvas.height} px.`;
  dialog.querySelector('.paste-size-message').textContent = canEnlarge
    ? `${sizes} Enlarge it to ${width} × ${height} px to keep the whole image?`
    : `${sizes} A canvas can be at most ${largestSide} px on a side, so the image is pasted cropped.`;
  const enlarge = dialog.querySelector('button[value="resize"]');
  enlarge.hidden = !canEnlarge;
  enlarge.disabled = !canEnlarge;
  dialog.returnValue = 'cancel';
  const closed = whenClosed(dialog);
  dialog.showModal();
  (canEnlarge ? enlarge : dialog.querySelector('button[value="crop"]')).focus();
  const answer = await closed;
  return answer === 'resize' && !canEnlarge ? 'cancel' : answer;
}
