import test from 'node:test';
import assert from 'node:assert/strict';
import { copyText } from '../../web/src/app/copy-text.js';

// A page with a body and the copy command; commandResult is what the
// command answers (or an Error it throws).
function fakeDocument(commandResult) {
  const attached = new Set();
  const doc = {
    commands: [],
    attached,
    body: { append: (node) => { attached.add(node); node.remove = () => attached.delete(node); } },
    createElement: (tag) => ({
      tag, value: '', style: {}, setAttribute() {},
      select() { doc.selected = this.value; },
    }),
    execCommand(name) {
      doc.commands.push([name, doc.selected]);
      if (commandResult instanceof Error) throw commandResult;
      return commandResult;
    },
  };
  return doc;
}

const working = { writeText: async (text) => { working.last = text; } };
const refusing = { writeText: async () => { throw new Error('NotAllowedError'); } };

test('copyText answers whether the clipboard call or the copy command succeeded', async () => {
  const cases = [
    // clipboard, command answer, copied, copy command used
    ['the clipboard call works', working, false, true, false],
    ['the clipboard call fails, the command copies', refusing, true, true, true],
    ['both fail', refusing, false, false, true],
    ['no clipboard, the command throws', undefined, new Error('denied'), false, true],
    ['no clipboard, the command copies', undefined, true, true, true],
  ];
  for (const [name, clipboard, commandResult, copied, commandUsed] of cases) {
    const doc = fakeDocument(commandResult);
    assert.equal(await copyText('#3aa0ff', { clipboard, doc }), copied, name);
    assert.deepEqual(doc.commands, commandUsed ? [['copy', '#3aa0ff']] : [], name);
    assert.equal(doc.attached.size, 0, `${name}: the text area is removed`);
  }
  assert.equal(working.last, '#3aa0ff');
});
