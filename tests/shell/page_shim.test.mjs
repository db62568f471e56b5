// The page shim injected by the shell, run against a fake message channel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const shimSource = fs.readFileSync(
  path.join(path.dirname(fileURLToPath(import.meta.url)), '../../shell/gtk/page_shim.js'),
  'utf8',
);

const KEY = 'a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9';

// A window whose channel answers with answer(message) (a value, or a thrown text).
function load(answer = () => ({ v: null })) {
  const sent = [];
  const errors = [];
  const window = {
    webkit: {
      messageHandlers: {
        oxaShell: {
          postMessage(text) {
            const message = JSON.parse(text);
            sent.push(message);
            return new Promise((resolve, reject) => {
              try {
                resolve(answer(message));
              } catch (error) {
                reject(error); // WebKit rejects with an Error carrying the text
              }
            });
          },
        },
      },
    },
  };
  // Run in this realm, as a function of the globals it uses, called with the
  // key the way the shell appends it.
  new Function('window', 'console', `${shimSource}(${JSON.stringify(KEY)});`)(window, { error: (error) => errors.push(error) });
  return { window, sent, errors, shell: window.__oxaShell, internal: window.__oxaShellInternal };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

test('invoke sends the command as JSON text and unwraps every kind of answer', async () => {
  const answers = {
    json: { v: { a: [1, 'ü'] } },
    bytes: { b: Buffer.from([0, 1, 255]).toString('base64') },
    none: { v: null },
  };
  const { shell, sent } = load((message) => {
    if (message.cmd === 'fails') throw new Error('Bad thing');
    return answers[message.cmd];
  });
  assert.deepEqual(await shell.invoke('json', { x: 1 }), { a: [1, 'ü'] });
  assert.deepEqual(sent[0], { key: KEY, cmd: 'json', args: { x: 1 } });
  const bytes = await shell.invoke('bytes');
  assert.equal(Object.prototype.toString.call(bytes), '[object ArrayBuffer]');
  assert.deepEqual([...new Uint8Array(bytes)], [0, 1, 255]);
  assert.deepEqual(sent[1].args, {});
  assert.equal(await shell.invoke('none'), null);
  await assert.rejects(shell.invoke('fails'), (error) => error instanceof Error && error.message === 'Bad thing');
});

test('invoke refuses what it cannot send, without posting', async () => {
  const { shell, sent } = load();
  for (const [command, args] of [['', {}], [42, {}], ['c', null], ['c', [1]], ['c', 'text']]) {
    await assert.rejects(shell.invoke(command, args), Error);
  }
  await assert.rejects(shell.invoke('c', { big: 1n }), /cannot be sent/);
  assert.equal(sent.length, 0);
});

test('events reach their listeners until they unlisten, with payloads parsed from JSON text', async () => {
  const { shell, internal, errors } = load();
  const seen = [];
  const unlisten = await shell.listen('oxa-open-files', (event) => seen.push(event));
  await shell.listen('oxa-open-files', () => {
    throw new Error('a failing listener does not stop the others');
  });
  await shell.listen('other', () => seen.push('wrong event'));
  internal.emit('oxa-open-files', 'null');
  internal.emit('oxa-open-files', '{"__proto__":{"x":1}}');
  unlisten();
  internal.emit('oxa-open-files', '1');
  assert.equal(seen.length, 2);
  assert.deepEqual(seen[0], { event: 'oxa-open-files', payload: null });
  assert.ok(Object.prototype.hasOwnProperty.call(seen[1].payload, '__proto__'));
  assert.equal(errors.length, 3);
  await assert.rejects(shell.listen('x', 'not a function'), Error);
});

test('a close request without listeners is left to the native side', () => {
  const { internal, sent } = load();
  assert.equal(internal.closeRequested(), false);
  assert.equal(sent.length, 0);
});

test('close handlers decide together: one prevent keeps the window, otherwise it is destroyed', async () => {
  const cases = [
    { name: 'nobody prevents', handlers: [() => {}, async () => {}], destroyed: true },
    { name: 'one prevents', handlers: [() => {}, (event) => event.preventDefault()], destroyed: false },
    {
      name: 'prevented after an await',
      handlers: [
        async (event) => {
          await flush();
          event.preventDefault();
        },
      ],
      destroyed: false,
    },
    {
      name: 'a throwing handler does not block the close',
      handlers: [
        () => {
          throw new Error('broken');
        },
      ],
      destroyed: true,
    },
  ];
  for (const item of cases) {
    const { shell, internal, sent } = load();
    let ran = false;
    await shell.onCloseRequested(() => {
      ran = true;
    });
    for (const handler of item.handlers) await shell.onCloseRequested(handler);
    assert.equal(internal.closeRequested(), true, item.name);
    assert.equal(ran, false, 'the handlers run after the answer');
    await flush();
    await flush();
    await flush();
    assert.equal(ran, true);
    assert.deepEqual(
      sent.map((message) => message.cmd),
      item.destroyed ? ['shell:destroy'] : [],
      item.name,
    );
  }
});

test('drops reach the drop handlers', async () => {
  const { shell, internal } = load();
  const seen = [];
  await shell.onDragDropEvent((event) => seen.push(event));
  internal.dragDrop('{"type":"drop","paths":["/a b.png"],"position":{"x":1,"y":2}}');
  assert.deepEqual(seen, [
    { event: 'drag-drop', payload: { type: 'drop', paths: ['/a b.png'], position: { x: 1, y: 2 } } },
  ]);
});

test('the shell object cannot be replaced or changed by the page', () => {
  const { window, shell } = load();
  assert.throws(() => {
    'use strict';
    window.__oxaShell = {};
  });
  assert.equal(window.__oxaShell, shell);
  assert.ok(Object.isFrozen(shell));
});

test('the command key travels in every message and nowhere else', async () => {
  const { window, shell, sent } = load();
  const seenByPage = [];
  // A page's own toJSON and a replaced channel function see no key.
  Object.prototype.toJSON = function toJSON() {
    seenByPage.push(Object.entries(this).map(([name, value]) => `${name}=${typeof value === 'string' ? value : ''}`).join(','));
    return this;
  };
  const channel = window.webkit.messageHandlers.oxaShell;
  const original = channel.postMessage;
  channel.postMessage = (text) => {
    seenByPage.push(text);
    return original(text);
  };
  try {
    await shell.invoke('echo', { nested: { deep: 1 } });
  } finally {
    delete Object.prototype.toJSON;
  }
  assert.equal(sent.length, 1);
  assert.equal(sent[0].key, KEY);
  assert.ok(seenByPage.length > 0, 'the page hooks ran');
  assert.ok(seenByPage.every((text) => !text.includes(KEY)), seenByPage.join('\n'));
  const reachable = [shell, window.__oxaShellInternal, ...Object.values(shell), ...Object.values(window.__oxaShellInternal)];
  for (const value of reachable) {
    assert.ok(!String(value).includes(KEY));
    if (value && typeof value === 'object') assert.ok(!JSON.stringify(Object.getOwnPropertyNames(value)).includes(KEY));
  }
});
