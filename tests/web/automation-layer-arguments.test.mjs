import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blendModeArgument } from '../../web/src/automation/blend-mode-argument.js';
import { requestedSize } from '../../web/src/automation/commands/transform.js';
import { blendModes } from '../../web/src/engine/blend-modes.js';

const blendText = `blend_mode must be one of: ${blendModes.join(', ')}`;

test('blend modes are named by index or by name with blanks written any way', () => {
  const cases = [
    ['color_burn', 8], ['Color-Dodge', 9], ['  normal', null], ['NEGATION', 11], ['color burn', 8],
    [8, 8], ['3', 3], [0, 0], [10.6, 11],
    [12, null], [-1, null], ['Colour Burn', null], ['', null], [null, null], [true, null], [[1], null],
  ];
  for (const [value, expected] of cases) {
    if (expected === null) assert.throws(() => blendModeArgument(value, blendModes), { message: blendText }, String(value));
    else assert.equal(blendModeArgument(value, blendModes), expected, String(value));
  }
});

test('a missing side follows the canvas proportions, then both sides are checked', () => {
  const cases = [
    [{ width: 512 }, [1024, 704], { width: 512, height: 352 }],
    [{ height: 352 }, [1024, 704], { width: 512, height: 352 }],
    [{ width: '3' }, [2, 1], { width: 3, height: 2 }], // 1.5 rounds up
    [{ width: 10, height: '20' }, [1, 1], { width: 10, height: 20 }],
    [{}, [10, 10], 'Give width and/or height'],
    [{ height: 0.5 }, [10, 10], 'height must be between 1 and Infinity (got 0.5)'],
    [{ width: 9000 }, [10, 10], 'width must be between 1 and 8192 (got 9000)'],
    [{ width: 8000 }, [1, 2], 'height must be between 1 and 8192 (got 16000)'],
    [{ width: 'wide' }, [10, 10], 'width must be a number'],
  ];
  for (const [args, [w, h], expected] of cases) {
    if (typeof expected === 'string') assert.throws(() => requestedSize(args, w, h), { message: expected }, JSON.stringify(args));
    else assert.deepEqual(requestedSize(args, w, h), expected, JSON.stringify(args));
  }
});
