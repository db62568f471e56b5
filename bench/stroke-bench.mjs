// Stroke benchmark through the real program: starts build/oxapaint under
// --mcp, runs the timed stroke in its page through run_js and prints the
// figures. Needs a display (run it under xvfb-run).
//   node bench/stroke-bench.mjs [--size 4096] [--segments 200] [--repeat 3]
// Each configuration runs --repeat times (the whole-stack baseline once) and
// the fastest run is reported, which keeps the figures steady on a busy
// machine.
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { strokeBenchBody } from './stroke-bench-page.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const size = arg('size', 4096);
const segments = arg('segments', 200);
const repeat = arg('repeat', 3);
const configs = [
  { layers: 1, active: 0, warmUp: true },
  { layers: 1, active: 0 },
  { layers: 8, active: 7 },
  { layers: 8, active: 3 },
  { layers: 8, active: 0 },
  { layers: 8, active: 3, plain: true },
];

// One page call per configuration: each stays well inside the page-call limit.
const editor = await startEditor();
try {
  const results = [];
  let header = '';
  for (const config of configs) {
    let best = null;
    for (let run = 0; run < (config.plain || config.warmUp ? 1 : repeat); run++) {
      const report = await editor.runJs(strokeBenchBody({ size, segments, configs: [config] }), 900_000);
      header = `stroke of ${report.segments} segments on ${report.size}×${report.size} (${report.renderer}), fastest of ${repeat}`;
      if (!best || report.results[0].strokeMs < best.strokeMs) best = report.results[0];
    }
    if (!config.warmUp) results.push(best);
  }
  console.log(header);
  const single = results.find((r) => r.layers === 1).strokeMs;
  for (const r of results) {
    const ratio = (r.strokeMs / single).toFixed(2);
    console.log(
      `  ${r.layers} layer(s), active ${r.active}${r.plain ? ', whole stack blended every frame' : ''}: ${r.strokeMs} ms ` +
        `(${r.perSegmentMs} ms a segment, ${ratio}× the 1-layer stroke); one full composite ${r.fullCompositeMs} ms`,
    );
  }
} finally {
  await editor.close();
}
