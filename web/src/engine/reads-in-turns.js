// Reading several render targets as they are now without holding the page
// for all of them at once: one read per turn, frames drawn in between, and
// any target that is about to be written or disposed read at that moment,
// so every result is what its target held when the reads were asked for.

// After the next frame, or the next task where there are no frames.
const nextTurn = () => new Promise((resolve) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(resolve, 0));
  else setTimeout(resolve, 0);
});

/**
 * jobs: [{target, read()}]; read() reads target synchronously and answers a
 * value. Resolves with the values in the jobs' order; onRead(index, value)
 * gets each one as soon as it is read. The first job runs at once. A job
 * whose target is about to change runs first, inside that write; a failure
 * there comes back from this promise.
 */
export async function readInTurns(writes, jobs, onRead = () => {}) {
  const results = new Array(jobs.length);
  const waiting = new Set(jobs.keys());
  let failure = null;
  const run = (index) => {
    if (!waiting.delete(index)) return;
    try {
      results[index] = jobs[index].read();
    } catch (error) {
      failure ??= error;
      return;
    }
    onRead(index, results[index]);
  };
  const runFor = (target) => {
    for (const index of [...waiting]) if (jobs[index].target === target) run(index);
  };
  const stopWatching = writes.beforeWrite(runFor);
  // A target disposed meanwhile is read first.
  const restore = [...new Set(jobs.map((job) => job.target))].map((target) => {
    const dispose = target.dispose;
    target.dispose = function disposeAfterReading(...args) {
      runFor(target);
      return dispose.apply(this, args);
    };
    return () => { target.dispose = dispose; };
  });
  try {
    for (let index = 0; index < jobs.length; index++) {
      if (index > 0 && waiting.has(index)) await nextTurn();
      run(index);
      if (failure) throw failure;
    }
  } finally {
    stopWatching();
    for (const undo of restore) undo();
  }
  return results;
}
