// Injected by the shell at document start into the page's top frame.
// Defines window.__oxaShell for the page and window.__oxaShellInternal, the
// entry points the native side evaluates (events, close requests, drops).
//
// The file is one function expression: the shell appends the call with
// this run's command key. The channel exists in every frame of the page,
// and the native side answers only messages that carry the key, so the key
// stays inside this closure: it is never a property, and the functions it
// needs are taken before any script of the page has run.
((commandKey) => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__oxaShell')) return;

  const channel = window.webkit.messageHandlers.oxaShell;
  const postMessage = channel.postMessage;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const keyField = `{"key":${stringify(commandKey)},"cmd":`;
  const listeners = new Map(); // event name -> Set of handlers
  const closeHandlers = new Set();
  const dropHandlers = new Set();

  // WebKit rejects with an Error carrying the native text; keep just the text.
  const toError = (reason) => {
    if (reason && typeof reason.message === 'string') return new Error(reason.message);
    return new Error(typeof reason === 'string' ? reason : String(reason));
  };

  const bytesFromBase64 = (text) => {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text).buffer;
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  };

  // Every answer comes wrapped: {v: JSON value} or {b: Base64 of raw bytes}.
  const unwrap = (answer) => {
    if (answer && typeof answer === 'object' && typeof answer.b === 'string') return bytesFromBase64(answer.b);
    return answer && typeof answer === 'object' && 'v' in answer ? answer.v : null;
  };

  // The message text is put together here, so that no toJSON of the page
  // ever sees an object holding the key.
  const call = async (cmd, args) => {
    let message;
    try {
      message = `${keyField}${stringify(cmd)},"args":${stringify(args)}}`;
    } catch (error) {
      throw new Error(`The arguments of ${cmd} cannot be sent: ${toError(error).message}`);
    }
    try {
      return unwrap(await apply(postMessage, channel, [message]));
    } catch (error) {
      throw toError(error);
    }
  };

  const subscribe = (set, handler) => {
    if (typeof handler !== 'function') return Promise.reject(new Error('The handler must be a function.'));
    set.add(handler);
    let active = true;
    return Promise.resolve(() => {
      if (active) set.delete(handler);
      active = false;
    });
  };

  const report = (error) => console.error(error);

  const destroy = async () => {
    await call('shell:destroy', {});
  };

  const shell = Object.freeze({
    invoke(command, args = {}) {
      if (typeof command !== 'string' || command.length === 0) {
        return Promise.reject(new Error('The command name must be a non-empty text.'));
      }
      if (args === null || typeof args !== 'object' || Array.isArray(args)) {
        return Promise.reject(new Error(`The arguments of ${command} must be an object.`));
      }
      return call(command, args);
    },
    listen(event, handler) {
      if (typeof event !== 'string') return Promise.reject(new Error('The event name must be a text.'));
      if (!listeners.has(event)) listeners.set(event, new Set());
      return subscribe(listeners.get(event), handler);
    },
    onCloseRequested(handler) {
      return subscribe(closeHandlers, handler);
    },
    onDragDropEvent(handler) {
      return subscribe(dropHandlers, handler);
    },
    destroy,
  });

  const internal = Object.freeze({
    emit(event, payloadText) {
      const handlers = listeners.get(event);
      if (!handlers || handlers.size === 0) return;
      const payload = JSON.parse(payloadText);
      for (const handler of [...handlers]) {
        try {
          handler({ event, payload });
        } catch (error) {
          report(error);
        }
      }
    },

    // Answers at once whether the page takes charge of the close. When it
    // does, the handlers run afterwards, in a task of their own, so that
    // their work never delays this answer; they may be asynchronous, and the
    // window is destroyed unless one of them prevented it.
    closeRequested() {
      const handlers = [...closeHandlers];
      if (handlers.length === 0) return false;
      let prevented = false;
      const event = Object.freeze({
        event: 'close-requested',
        payload: null,
        preventDefault() {
          prevented = true;
        },
        isPreventDefault() {
          return prevented;
        },
      });
      setTimeout(() => {
        const runs = handlers.map(async (handler) => handler(event));
        Promise.allSettled(runs).then((results) => {
          for (const result of results) if (result.status === 'rejected') report(result.reason);
          if (!prevented) destroy().catch(report);
        });
      }, 0);
      return true;
    },

    dragDrop(payloadText) {
      const payload = JSON.parse(payloadText);
      for (const handler of [...dropHandlers]) {
        try {
          handler({ event: 'drag-drop', payload });
        } catch (error) {
          report(error);
        }
      }
    },
  });

  const define = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false, enumerable: false });
  define('__oxaShell', shell);
  define('__oxaShellInternal', internal);
})
