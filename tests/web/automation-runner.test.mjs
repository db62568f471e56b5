import test from 'node:test';
import assert from 'node:assert/strict';
import { createCommandRunner } from '../../web/src/automation/command-runner.js';
import { fail } from '../../web/src/automation/errors.js';

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

// A runner over a few commands; `log` records console output and `runner`
// is reachable from the bodies so they can show notices.
function setup(bodies) {
  const logged = [];
  let summaries = 0;
  const runner = createCommandRunner({
    commands: new Map(Object.entries(bodies)),
    summary: () => ({ summary: ++summaries }),
    log: (label, error) => logged.push([label, error?.message ?? error]),
  });
  return { runner, logged };
}

test('commands run one at a time in arrival order, also when earlier ones wait longer', async () => {
  const events = [];
  const { runner } = setup({
    slow: async (args) => {
      events.push(`start ${args.n}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
      events.push(`end ${args.n}`);
      return { n: args.n };
    },
    fast: (args) => {
      events.push(`fast ${args.n}`);
    },
  });
  const replies = await Promise.all([
    runner.call('slow', { n: 1 }),
    runner.call('fast', { n: 2 }),
    runner.call('slow', { n: 3 }),
  ]);
  assert.deepEqual(events, ['start 1', 'end 1', 'fast 2', 'start 3', 'end 3']);
  assert.deepEqual(replies.map((r) => r.value), [{ n: 1 }, {}, { n: 3 }]);
  // The summary is taken after each command, in order.
  assert.deepEqual(replies.map((r) => r.summary), [{ summary: 1 }, { summary: 2 }, { summary: 3 }]);
});

test('failures become replies and never block the next command', async () => {
  const { runner, logged } = setup({
    checks: () => fail('width must be a number'),
    breaks: async () => { throw new TypeError('boom'); },
    throwsText: () => { throw 'plain text'; },
    works: () => ({ fine: true }),
  });
  const replies = await Promise.all(['checks', 'breaks', 'throwsText', 'nope', 'works'].map((name) => runner.call(name)));
  assert.deepEqual(replies, [
    { ok: false, error: 'width must be a number', messages: [] },
    { ok: false, error: 'boom', messages: [] },
    { ok: false, error: 'plain text', messages: [] },
    { ok: false, error: 'Unknown command "nope"', messages: [] },
    { ok: true, value: { fine: true }, messages: [], summary: { summary: 1 } },
  ]);
  // Only unexpected errors reach the console; checks and unknown names do not.
  assert.deepEqual(logged, [['automation breaks', 'boom'], ['automation throwsText', 'plain text']]);
});

test('notices shown while a command runs are its messages; later ones are not', async () => {
  let late;
  const { runner } = setup({
    notices: async () => {
      runner.collect('first');
      await tick();
      runner.collect('second');
      late = tick().then(() => runner.collect('after the reply'));
    },
    quiet: () => null,
  });
  const reply = await runner.call('notices');
  await late;
  assert.deepEqual(reply.messages, ['first', 'second']);
  assert.deepEqual(reply.value, {});
  assert.deepEqual((await runner.call('quiet')).messages, []);
});

test('absent or null arguments count as an empty object', async () => {
  const { runner } = setup({ echo: (args) => ({ args }) });
  assert.deepEqual((await runner.call('echo', null)).value, { args: {} });
  assert.deepEqual((await runner.call('echo')).value, { args: {} });
});

test('a call from inside a running command runs at once; outside calls still wait', async () => {
  const events = [];
  const { runner } = setup({
    outer: async (args, context) => {
      events.push('outer start');
      runner.collect('outer notice');
      const inner = await context.call('inner', { n: 1 });
      const second = await context.call('inner', { n: 2 });
      events.push('outer end');
      return { inner: inner.value, second: second.value };
    },
    inner: async (args) => {
      events.push(`inner ${args.n}`);
      runner.collect(`inner notice ${args.n}`);
      await tick();
      return { n: args.n };
    },
    other: () => { events.push('other'); },
  });
  const outer = runner.call('outer');
  const other = runner.call('other');
  const reply = await outer;
  await other;
  assert.deepEqual(events, ['outer start', 'inner 1', 'inner 2', 'outer end', 'other']);
  assert.deepEqual(reply.value, { inner: { n: 1 }, second: { n: 2 } });
  // The inner notices belong to the command that caused them.
  assert.deepEqual(reply.messages, ['outer notice', 'inner notice 1', 'inner notice 2']);
});

test('inner calls made side by side still run one after another', async () => {
  const events = [];
  const { runner } = setup({
    outer: async (args, context) => {
      const replies = await Promise.all([context.call('step', { n: 1 }), context.call('step', { n: 2 })]);
      return { replies: replies.map((r) => r.messages) };
    },
    step: async (args) => {
      events.push(`start ${args.n}`);
      runner.collect(`notice ${args.n}`);
      await tick();
      events.push(`end ${args.n}`);
    },
  });
  const reply = await runner.call('outer');
  assert.deepEqual(events, ['start 1', 'end 1', 'start 2', 'end 2']);
  assert.deepEqual(reply.value.replies, [['notice 1'], ['notice 2']]);
});

test('a call kept by a command and made after it ended queues like any other', async () => {
  const events = [];
  let kept;
  const { runner } = setup({
    keep: (args, context) => { kept = context.call; },
    slow: async () => { events.push('slow start'); await tick(); events.push('slow end'); },
    later: () => { events.push('later'); },
  });
  await runner.call('keep');
  const slow = runner.call('slow');
  const later = kept('later');
  await Promise.all([slow, later]);
  assert.deepEqual(events, ['slow start', 'slow end', 'later']);
});
