// A stand-in for the web view's synchronous XMLHttpRequest (and fetch) to
// the native core, for node:test. Install it before importing web/src/core/client.js
// (which asks the core for the paper size while it is evaluated):
//
//   const core = installFakeCore();            // answers like a web view
//   core.respond = ({ op, args, buffers }) => ({ status: 200, body: bytes });
//   const client = await import('../../web/src/core/client.js');
//
// With { binaryResponses: false } it behaves like a web view that refuses
// responseType on synchronous requests, so the client falls back to
// x-user-defined text.

export function decodePacket(packet) {
  const view = new DataView(packet.buffer, packet.byteOffset, packet.byteLength);
  const headerLength = view.getUint32(0, true);
  const headerText = new TextDecoder().decode(packet.subarray(4, 4 + headerLength));
  const header = JSON.parse(headerText);
  const buffers = [];
  let offset = 4 + headerLength;
  for (const length of header.lengths) {
    buffers.push(packet.slice(offset, offset + length));
    offset += length;
  }
  return { ...header, headerText, buffers, trailing: packet.byteLength - offset };
}

const paperSizeBytes = new Uint8Array(new Float64Array([256]).buffer);

export function defaultResponse({ op }) {
  return op === 'paper_size' ? { status: 200, body: paperSizeBytes } : { status: 200, body: new Uint8Array(0) };
}

// x-user-defined: bytes below 0x80 as themselves, the rest in U+F780..U+F7FF.
function userDefinedText(bytes) {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte < 0x80 ? byte : 0xf700 + byte);
  return text;
}

export function installFakeCore({ binaryResponses = true } = {}) {
  const core = { requests: [], respond: defaultResponse };

  class FakeXMLHttpRequest {
    #responseType = '';

    open(method, url, async) {
      Object.assign(this, { method, url, async });
    }

    get responseType() {
      return this.#responseType;
    }

    set responseType(type) {
      if (!binaryResponses && this.async === false) {
        throw new DOMException('Synchronous requests cannot have a response type.', 'InvalidAccessError');
      }
      this.#responseType = type;
    }

    overrideMimeType(type) {
      this.mimeType = type;
    }

    send(body) {
      const packet = decodePacket(body);
      core.requests.push({ method: this.method, url: this.url, async: this.async, mimeType: this.mimeType,
        responseType: this.#responseType, body, packet });
      const { status, body: answer } = core.respond(packet);
      this.status = status;
      if (this.#responseType === 'arraybuffer') {
        this.response = answer.slice().buffer;
      } else {
        if (this.mimeType !== 'text/plain; charset=x-user-defined') {
          throw new Error('The fake can only answer binary or x-user-defined text.');
        }
        this.responseText = userDefinedText(answer);
      }
    }
  }

  // fetch() as the asynchronous client uses it; the answer comes in a later
  // task, as over the real scheme.
  async function fakeFetch(url, init = {}) {
    const body = init.body;
    if (!(body instanceof Uint8Array)) throw new Error('The fake takes a byte array body only.');
    const packet = decodePacket(body);
    core.requests.push({ method: init.method, url, async: true, headers: init.headers, body, packet });
    const { status, body: answer } = core.respond(packet);
    await new Promise((resolve) => setTimeout(resolve, 0));
    return { status, ok: status >= 200 && status < 300, arrayBuffer: async () => answer.slice().buffer };
  }

  globalThis.XMLHttpRequest = FakeXMLHttpRequest;
  globalThis.fetch = fakeFetch;
  return core;
}
