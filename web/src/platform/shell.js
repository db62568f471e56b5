// The page's access to the native shell: commands, events and its window.
// The shell injects window.__oxaShell before any page script runs; these
// wrappers turn its absence into rejected promises with a clear message
// instead of a TypeError thrown at the caller.

const unavailable = () => new Error('The native shell is not available.');

function shell() {
  const injected = globalThis.__oxaShell;
  if (!injected) throw unavailable();
  return injected;
}

function call(method, ...args) {
  try {
    return Promise.resolve(shell()[method](...args));
  } catch (error) {
    return Promise.reject(error);
  }
}

// Runs a native command; resolves with its JSON answer (an ArrayBuffer for
// raw bytes) or rejects with an Error carrying the native text.
export function invoke(command, args = {}) {
  return call('invoke', command, args);
}

// Calls handler({event, payload}) for every event of that name; resolves
// with the function that stops listening.
export function listen(event, handler) {
  return call('listen', event, handler);
}

export function getCurrentWindow() {
  return {
    // handler(event) may call event.preventDefault() to keep the window;
    // otherwise the window is destroyed once every handler has finished.
    onCloseRequested: (handler) => call('onCloseRequested', handler),
    // handler({payload: {type: 'enter'|'over'|'drop'|'leave', paths, position: {x, y}}})
    onDragDropEvent: (handler) => call('onDragDropEvent', handler),
    // Destroys the window; the program then ends.
    destroy: () => call('destroy'),
  };
}
