// Bundles the front end into one folder that the build then embeds:
//   node tools/build-web.mjs --out <folder>
// index.html is written from web/index.html with the hashed names of the
// script and style-sheet bundles; web/public is copied as it is.
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const outIndex = process.argv.indexOf('--out');
if (outIndex < 0 || !process.argv[outIndex + 1]) {
  console.error('usage: node tools/build-web.mjs --out <folder>');
  process.exit(2);
}
const outDir = path.resolve(process.argv[outIndex + 1]);

fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });

// The page's workers are bundled first, each into one script, and reach the
// page's bundle as text (__WORKER_SOURCES__), from which the page starts
// them through Blob URLs.
const WORKERS = { wand: 'web/src/selection/wand-worker.js' };
const workerSources = {};
for (const [name, entry] of Object.entries(WORKERS)) {
  const built = await esbuild.build({
    absWorkingDir: root,
    entryPoints: [entry],
    bundle: true,
    format: 'iife',
    target: 'es2022',
    minify: true,
    legalComments: 'none',
    write: false,
    logLevel: 'warning',
  });
  workerSources[name] = built.outputFiles[0].text;
}

// The file worker is a script of its own; the page learns its hashed name
// through the constant __OXA_FILE_WORKER__.
const workerBuild = await esbuild.build({
  absWorkingDir: root,
  entryPoints: { 'file-worker': 'web/src/files/file-worker.js' },
  bundle: true,
  format: 'iife',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  outdir: path.join(outDir, 'assets'),
  entryNames: '[name]-[hash]',
  metafile: true,
  logLevel: 'warning',
});
const workerScript = Object.keys(workerBuild.metafile.outputs).find((file) => file.endsWith('.js'));
const workerUrl = '/' + path.relative(outDir, path.resolve(root, workerScript)).split(path.sep).join('/');

const result = await esbuild.build({
  absWorkingDir: root,
  entryPoints: { index: 'web/src/main.js' },
  bundle: true,
  splitting: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  outdir: path.join(outDir, 'assets'),
  entryNames: '[name]-[hash]',
  chunkNames: '[name]-[hash]',
  assetNames: '[name]-[hash]',
  loader: { '.md': 'text', '.txt': 'text' },
  define: {
    __WORKER_SOURCES__: JSON.stringify(workerSources),
    __OXA_FILE_WORKER__: JSON.stringify(workerUrl),
  },
  metafile: true,
  logLevel: 'warning',
});

// The entry's script and style sheet, as the page must reference them.
let entryScript = null;
let entryStyle = null;
for (const [file, info] of Object.entries(result.metafile.outputs)) {
  if (info.entryPoint !== 'web/src/main.js') continue;
  entryScript = '/' + path.relative(outDir, path.resolve(root, file)).split(path.sep).join('/');
  if (info.cssBundle) {
    entryStyle = '/' + path.relative(outDir, path.resolve(root, info.cssBundle)).split(path.sep).join('/');
  }
}
if (!entryScript) throw new Error('the bundle has no entry script');

let html = fs.readFileSync(path.join(root, 'web/index.html'), 'utf8');
html = html.replace('%ENTRY_SCRIPT%', entryScript).replace('%ENTRY_STYLE%', entryStyle ?? '');
fs.writeFileSync(path.join(outDir, 'index.html'), html);

fs.cpSync(path.join(root, 'web/public'), outDir, { recursive: true });
