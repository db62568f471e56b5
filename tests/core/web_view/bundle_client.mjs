// Bundles web/src/core/client.js (with the parts of three.js it uses) into
// one ES module the test pages import as /core/client.js:
//   node tests/core/web_view/bundle_client.mjs <out.js>
import * as esbuild from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const out = process.argv[2];
if (!out) {
  console.error('usage: node bundle_client.mjs <out.js>');
  process.exit(2);
}
await esbuild.build({
  absWorkingDir: root,
  entryPoints: ['web/src/core/client.js'],
  bundle: true,
  format: 'esm',
  target: 'es2022',
  outfile: path.resolve(out),
  logLevel: 'warning',
});
