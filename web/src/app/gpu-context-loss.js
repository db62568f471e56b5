// The document's pixels live in GPU targets; when the context is lost they
// are gone and the user is told to reload.
const LOST_STATUS = 'GPU context lost — reload the page to continue';
const LOST_ALERT = 'The browser lost the WebGL (GPU) context, usually due to memory pressure or a driver reset. '
  + 'The canvas cannot be recovered — please reload the page. Consider exporting work more often on very large documents.';

export function installContextLossHandler(glCanvas, statusDoc, win = window) {
  glCanvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    if (statusDoc) statusDoc.textContent = LOST_STATUS;
    win.alert(LOST_ALERT);
  });
}
