// Hands every batch of files to open, from launches, later launches and
// drops on the window, to one handler, one batch at a time in arrival order.

// platform: {listen(event, handler), onDragDropEvent(handler), takeOpenFiles()}.
// firstDrain(run): runs the first drain; defaults to running it at once.
export function createOpenFilesBridge({ openPaths, reportError }, platform) {
  let chain = Promise.resolve();
  let draining = false;
  let drainAgain = false;

  function handOver(batch) {
    chain = chain.then(() => openPaths(batch)).catch((error) => reportError(error));
    return chain;
  }

  async function drain() {
    drainAgain = true;
    if (draining) return;
    draining = true;
    try {
      while (drainAgain) {
        drainAgain = false;
        const batches = await platform.takeOpenFiles();
        for (const batch of batches) await handOver(batch);
      }
    } catch (error) {
      reportError(error);
    } finally {
      draining = false;
    }
  }

  async function install({ firstDrain = (run) => run() } = {}) {
    await platform.listen('oxa-open-files', () => drain());
    await platform.onDragDropEvent((event) => {
      const payload = event?.payload;
      if (payload?.type === 'drop') handOver(payload.paths ?? []);
    });
    await firstDrain(drain);
  }

  return { install, drain, handOver };
}

export async function installOpenFilesBridge(handlers, platform, options) {
  return createOpenFilesBridge(handlers, platform).install(options);
}
