// Moves 64 MiB each way through the "oxa-core" endpoint: up with a
// blank_rgba packet of 4096 × 4096 pixels (one byte back), down with an
// alpha_bytes answer of 4096 × 4096 × 4 bytes (a tiny request). Each way is
// timed for the client as built and for a client that decodes the answer
// from x-user-defined text, in the same run. Reports the median of a few
// rounds in milliseconds.
import { callCore, corePacket } from '/core/client.js';

const SIDE = 4096;
const ROUNDS = 7;

// The text transport: every answer byte arrives as one character.
function callCoreAsText(op, args, buffers) {
  const request = new XMLHttpRequest();
  request.open('POST', 'oxa-core://localhost/call', false);
  request.overrideMimeType('text/plain; charset=x-user-defined');
  request.send(corePacket(op, args, buffers));
  const text = request.responseText;
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i) & 255;
  if (request.status !== 200) throw new Error(`The native core failed (${request.status})`);
  return bytes;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const variants = { built: callCore, text: callCoreAsText };
const pixels = new Uint8Array(SIDE * SIDE * 4);
const up = (call) => call('blank_rgba', [SIDE, SIDE], [pixels]);
const down = (call) => call('alpha_bytes', [SIDE, SIDE], [null]);

const results = {};
try {
  const times = {};
  for (const [name, call] of Object.entries(variants)) {
    if (up(call).length !== 1 || down(call).length !== pixels.length) throw new Error(`${name}: wrong answers`);
    times[name] = { up: [], down: [] };
  }
  // Rounds interleave the variants, in turns of order, so both see the
  // same memory and garbage-collector conditions.
  const entries = Object.entries(variants);
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const way of ['up', 'down']) {
      for (const [name, call] of round % 2 ? [...entries].reverse() : entries) {
        const start = performance.now();
        (way === 'up' ? up : down)(call);
        times[name][way].push(performance.now() - start);
      }
    }
  }
  for (const name of Object.keys(variants)) {
    results[name] = { upMs: median(times[name].up), downMs: median(times[name].down) };
  }
  results.bytes = pixels.length;
} catch (error) {
  results.failure = String(error && error.stack ? error.stack : error);
}
report(results);
