// The page's side of the native clipboard: pixels leave and arrive as raw
// transfers, the native answers become ClipImages, and every failure gives
// the texts the paste rule and the copy notice expect.
import assert from 'node:assert/strict';
import test from 'node:test';

import { decodeClipboardBlob, readSystemClipboard, writeClipboardPng } from '../../web/src/clipboard/browser-clipboard.js';

// A native side that answers commands from a table and holds transfers.
function fakeNative(answers = {}) {
  const native = { calls: [], sent: [], held: new Map() };
  native.invoke = async (command, args) => {
    native.calls.push({ command, args });
    const answer = answers[command];
    return typeof answer === 'function' ? answer(args) : answer;
  };
  native.sendBytes = async (bytes) => {
    native.sent.push(Uint8Array.from(bytes));
    return `token-${native.sent.length}`;
  };
  native.takeBytes = async (token, size) => {
    const bytes = native.held.get(token);
    native.held.delete(token);
    if (!bytes || bytes.length !== size) throw new Error('The image data did not arrive. Try again.');
    return bytes;
  };
  return native;
}

const TWO_PIXELS = [200, 101, 51, 128, 7, 9, 3, 0];

// A window whose own clipboard offers items of the given types.
function windowWith(items) {
  return { navigator: { clipboard: { read: async () => items } } };
}

test('a native image answer becomes a ClipImage at (0, 0) with the transferred pixels', async () => {
  const native = fakeNative({ read_system_clipboard_image: { width: 2, height: 1, transfer: 'pixels' } });
  native.held.set('pixels', new Uint8Array(TWO_PIXELS));
  const clip = await readSystemClipboard(native, windowWith([]));
  assert.deepEqual({ ...clip, straight: [...clip.straight] }, { x: 0, y: 0, w: 2, h: 1, mask: null, straight: TWO_PIXELS });
  assert.ok(clip.straight instanceof Uint8ClampedArray);
  assert.equal(native.held.size, 0, 'the transfer was taken');
});

test('without a native image the web view clipboard is read, PNG first', async () => {
  const png = { type: 'image/png' };
  const item = { types: ['text/plain', 'image/jpeg', 'image/png'], getType: async (type) => (type === 'image/png' ? png : null) };
  const cases = [
    { name: 'no image natively', answers: { read_system_clipboard_image: null } },
    { name: 'the native command failed', answers: { read_system_clipboard_image: () => { throw new Error('no'); } } },
    { name: 'the pixels did not arrive', answers: { read_system_clipboard_image: { width: 2, height: 1, transfer: 'gone' } } },
    { name: 'a byte count other than the size', answers: { read_system_clipboard_image: { width: 3, height: 1, transfer: 'short' } } },
  ];
  for (const { name, answers } of cases) {
    const native = fakeNative(answers);
    native.held.set('short', new Uint8Array(TWO_PIXELS));
    assert.equal(await readSystemClipboard(native, windowWith([item])), png, name);
  }
  const native = fakeNative({ read_system_clipboard_image: null });
  assert.equal(await readSystemClipboard(native, windowWith([{ types: ['text/plain'] }])), null);
  await assert.rejects(readSystemClipboard(native, { navigator: {} }), { message: 'Clipboard reading unavailable' });
});

test('a copy sends the straight pixels raw and answers them as what the PNG decodes to', async () => {
  const native = fakeNative({ write_system_clipboard_image: null });
  const clip = { x: 40, y: 30, w: 2, h: 1, mask: new Uint8Array([1, 0]), straight: new Uint8ClampedArray(TWO_PIXELS) };
  const written = await writeClipboardPng(clip, native);
  assert.deepEqual(native.sent.map((bytes) => [...bytes]), [TWO_PIXELS]);
  assert.deepEqual(native.calls, [{ command: 'write_system_clipboard_image', args: { transfer: 'token-1', width: 2, height: 1 } }]);
  assert.deepEqual({ ...written, straight: [...written.straight] }, { x: 0, y: 0, w: 2, h: 1, mask: null, straight: TWO_PIXELS });
});

test('a failed copy rejects with the clipboard texts', async () => {
  const clip = { x: 0, y: 0, w: 2, h: 1, mask: null, straight: new Uint8ClampedArray(TWO_PIXELS) };
  const refusing = (message) => fakeNative({ write_system_clipboard_image: () => { throw new Error(message); } });
  const cases = [
    { name: 'encoding failed', native: refusing('Could not encode clipboard image'), text: 'Could not encode clipboard image' },
    { name: 'the clipboard could not be taken', native: refusing('Clipboard writing unavailable'), text: 'Clipboard writing unavailable' },
    { name: 'no native shell', native: refusing('The native shell is not available.'), text: 'Clipboard writing unavailable' },
    {
      name: 'the pixels could not be sent',
      native: { ...fakeNative(), sendBytes: async () => { throw new Error('The image data could not be transferred.'); } },
      text: 'Clipboard writing unavailable',
    },
  ];
  for (const { name, native, text } of cases) {
    await assert.rejects(writeClipboardPng(clip, native), { message: text }, name);
  }
});

test('writes take the clipboard in the order of the copies, also when an earlier one sends longer', async () => {
  const native = fakeNative({ write_system_clipboard_image: null });
  const send = native.sendBytes;
  native.sendBytes = async (bytes) => {
    if (bytes.length > 4) await new Promise((resolve) => setTimeout(resolve, 30));
    return send(bytes);
  };
  const big = { x: 0, y: 0, w: 2, h: 1, mask: null, straight: new Uint8ClampedArray(TWO_PIXELS) };
  const small = { x: 0, y: 0, w: 1, h: 1, mask: null, straight: new Uint8ClampedArray([1, 2, 3, 4]) };
  await Promise.all([writeClipboardPng(big, native), writeClipboardPng(small, native)]);
  assert.deepEqual(native.calls.map((c) => c.args.width), [2, 1]);
  // A failed write does not stop the next one.
  const failing = fakeNative({ write_system_clipboard_image: () => { throw new Error('Could not encode clipboard image'); } });
  const first = writeClipboardPng(big, failing);
  const second = writeClipboardPng(small, native);
  await assert.rejects(first, { message: 'Could not encode clipboard image' });
  assert.equal((await second).w, 1);
});

test('a paste event\'s PNG or TIFF is decoded natively from its own bytes', async () => {
  for (const type of ['image/png', 'image/tiff']) {
    const file = new Uint8Array([137, 80, 78, 71, 1, 2, 3]);
    const native = fakeNative({ decode_clipboard_image: { width: 2, height: 1, transfer: 'pixels' } });
    native.held.set('pixels', new Uint8Array(TWO_PIXELS));
    const clip = await decodeClipboardBlob(new Blob([file], { type }), null, native);
    assert.deepEqual(native.sent.map((bytes) => [...bytes]), [[...file]], type);
    assert.deepEqual(native.calls, [{ command: 'decode_clipboard_image', args: { transfer: 'token-1' } }], type);
    assert.deepEqual({ ...clip, straight: [...clip.straight] }, { x: 0, y: 0, w: 2, h: 1, mask: null, straight: TWO_PIXELS }, type);
  }
});
