import test from 'node:test';
import assert from 'node:assert/strict';
import {
  requireNumber, requireInteger, requirePoints, requireOneOf, layerArgument, requireActiveLayer,
} from '../../web/src/automation/argument-checks.js';
import { AutomationError } from '../../web/src/automation/errors.js';

// Runs fn and gives its result, or the AutomationError's text.
function outcome(fn) {
  try {
    return fn();
  } catch (error) {
    assert.ok(error instanceof AutomationError, `expected an AutomationError, got ${error}`);
    return `error: ${error.message}`;
  }
}

test('requireNumber converts numeric text and rejects everything else', () => {
  const cases = [
    [[' 12 ', 'width'], 12],
    [['0x10', 'width'], 16],
    [['-1.5e2', 'width'], -150],
    [[3, 'width'], 3],
    [['12px', 'width'], 'error: width must be a number'],
    [[true, 'width'], 'error: width must be a number'],
    [[null, 'width'], 'error: width must be a number'],
    [[undefined, 'width'], 'error: width must be a number'],
    [['', 'width'], 'error: width must be a number'],
    [['   ', 'width'], 'error: width must be a number'],
    [[[4], 'width'], 'error: width must be a number'],
    [[{}, 'width'], 'error: width must be a number'],
    [[NaN, 'width'], 'error: width must be a number'],
    [[Infinity, 'width'], 'error: width must be a number'],
    [['Infinity', 'width'], 'error: width must be a number'],
    [[0.5, 'width', 1], 'error: width must be between 1 and Infinity (got 0.5)'],
    [[-3, 'dx', -Infinity, -4], 'error: dx must be between -Infinity and -4 (got -3)'],
    [[0.1 + 0.2, 'a', 0, 0.3], 'error: a must be between 0 and 0.3 (got 0.30000000000000004)'],
    [[1, 'a', 0, 1], 1],
  ];
  for (const [args, expected] of cases) {
    assert.equal(outcome(() => requireNumber(...args)), expected, JSON.stringify(args));
  }
});

test('requireInteger rounds halves upwards and checks bounds before rounding', () => {
  const cases = [
    [[2.5, 'n'], 3],
    [[-2.5, 'n'], -2],
    [['7.49', 'n'], 7],
    [[8192.4, 'width', 1, 8192], 'error: width must be between 1 and 8192 (got 8192.4)'],
    [[0.6, 'width', 1, 8192], 'error: width must be between 1 and 8192 (got 0.6)'],
    [['abc', 'width', 1, 8192], 'error: width must be a number'],
  ];
  for (const [args, expected] of cases) {
    assert.equal(outcome(() => requireInteger(...args)), expected, JSON.stringify(args));
  }
});

test('requirePoints accepts pairs and {x, y} objects and names the faulty coordinate', () => {
  assert.deepEqual(requirePoints([[1, 2], { x: '3', y: 4.5 }, [5, 6, 7]]), [
    { x: 1, y: 2 }, { x: 3, y: 4.5 }, { x: 5, y: 6 },
  ]);
  const cases = [
    [[[]], 'error: points needs at least 1 point(s)'],
    [['1,2'], 'error: points needs at least 1 point(s)'],
    [[[[1, 2]], 'points', 2], 'error: points needs at least 2 point(s)'],
    [[[null]], 'error: points[0].x must be a number'],
    [[[[1, 2], [3, 4], [5, 'y']]], 'error: points[2].y must be a number'],
    [[[{ x: 1 }]], 'error: points[0].y must be a number'],
    [[[[1]], 'path'], 'error: path[0].y must be a number'],
  ];
  for (const [args, expected] of cases) {
    assert.equal(outcome(() => requirePoints(...args)), expected, JSON.stringify(args));
  }
});

test('requireOneOf compares type and value', () => {
  assert.equal(requireOneOf('chalk', 'brush_style', ['smooth', 'chalk']), 'chalk');
  assert.equal(outcome(() => requireOneOf('Chalk', 'brush_style', ['smooth', 'chalk'])),
    'error: brush_style must be one of: smooth, chalk');
  assert.equal(outcome(() => requireOneOf('1', 'n', [1, 2])), 'error: n must be one of: 1, 2');
  assert.equal(outcome(() => requireOneOf(undefined, 'action', ['list', 'undo'])),
    'error: action must be one of: list, undo');
});

test('layer arguments are checked against the layer list', () => {
  const layers = [{ name: 'Background' }, { name: 'Top' }];
  const app = { layers, activeIndex: 5, activeLayer: () => layers[app.activeIndex] ?? null };
  assert.deepEqual(layerArgument(app, '1'), { index: 1, layer: layers[1] });
  assert.equal(outcome(() => layerArgument(app, 2)), 'error: layer must be between 0 and 1 (got 2)');
  assert.equal(outcome(() => layerArgument(app, -1, 'index')), 'error: index must be between 0 and 1 (got -1)');
  assert.equal(outcome(() => requireActiveLayer(app)), 'error: There is no active layer');
  app.activeIndex = 0;
  assert.equal(requireActiveLayer(app), layers[0]);
});
