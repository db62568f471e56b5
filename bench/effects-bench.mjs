// Effects benchmark through the real program: starts build/oxapaint under
// --mcp, times the Gaussian blur in its page through run_js and prints the
// figures. Needs a display (run it under xvfb-run).
//   node bench/effects-bench.mjs [--size 4096] [--repeat 3] [--changes 60]
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { blurPassBody, sliderDragBody } from './effects-bench-page.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const size = arg('size', 4096);
const repeat = arg('repeat', 3);
const changes = arg('changes', 60);

const editor = await startEditor();
try {
  const blur = await editor.runJs(blurPassBody({ size, radii: [8, 64], repeat }), 1_800_000);
  console.log(`Gaussian blur on ${blur.size}×${blur.size} (${blur.renderer}), fastest of ${repeat}`);
  for (const r of blur.rows) {
    const copies = r.passMs / r.copyMs;
    const budget = 1.5 * r.pairedTaps;
    console.log(
      `  radius ${r.radius}: one full-size copy pass ${r.copyMs.toFixed(1)} ms; ${r.pairedTaps} paired taps (${r.reads} reads) a pixel; one pass ${r.passMs.toFixed(1)} ms = ` +
        `${copies.toFixed(2)} copy passes (target ≤ ${budget.toFixed(1)}: ${copies <= budget ? 'met' : 'MISSED'}); ` +
        `both passes ${r.wholeMs.toFixed(0)} ms; inside a 512×512 rectangle ${r.rectMs.toFixed(0)} ms, ` +
        `inside a 512×512 mask ${r.maskedMs.toFixed(0)} ms`,
    );
  }
  console.log(`  materials compiled: ${blur.materials} for the blur's runs`);
  const drag = await editor.runJs(sliderDragBody({ size, changes, intervalMs: 8 }), 1_800_000);
  console.log(
    `slider drag on ${drag.size}×${drag.size}: ${drag.changes} radius changes up to 64 in ${drag.ms} ms, ` +
      `${drag.frames} frames, ${drag.previews} previews (at most ${drag.maxPerFrame} in a frame), ` +
      `last preview at radius ${drag.lastRadius}, shown result ${drag.finalShown ? 'equals' : 'DIFFERS FROM'} radius 64`,
  );
} finally {
  await editor.close();
}
