// The page's core client, bundled from its source and loaded into the
// running editor's page as a module, for run_js bodies that call the native
// core as the page does. Afterwards a body gets the module with
//   const core = await import(window.__coreClientUrl);
import * as esbuild from 'esbuild';
import { repoRoot } from './app.mjs';

// runJs: (code) => the body's result.
export async function loadCoreClient(runJs) {
  const bundle = await esbuild.build({
    absWorkingDir: repoRoot,
    entryPoints: ['web/src/core/client.js'],
    bundle: true,
    format: 'esm',
    target: 'es2022',
    write: false,
    logLevel: 'warning',
  });
  await runJs(`
    const source = ${JSON.stringify(bundle.outputFiles[0].text)};
    window.__coreClientUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    await import(window.__coreClientUrl);
    return true;
  `);
}
