// Reading several render targets as they are now without holding the page
// for all of them at once: one read per turn, frames drawn in between, and
// any target that is about to be written or disposed read at that moment,
// so every result is what its target held when the reads were asked for.

// A task of its own: a frame that is due is drawn before it.
const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));
// Reads run back to back until a turn has taken this long (many small
// targets need not wait a task each).
const TURN_MS = 30;

/**
 * jobs: [{target, read()}]; read() reads target synchronously and answers a
 * value. Resolves with the values in the jobs' order; onRead(index, value)
 * gets each one as soon as it is read. The first job runs at once, later
 * ones in later turns once a turn has taken TURN_MS. A job whose target is
 * about to change runs first, inside that write; a failure there comes back
 * from this promise.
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
    let turnStart = performance.now();
    for (let index = 0; index < jobs.length; index++) {
      if (waiting.has(index) && performance.now() - turnStart >= TURN_MS) {
        await nextTurn();
        turnStart = performance.now();
      }
      run(index);
      if (failure) throw failure;
    }
  } finally {
    stopWatching();
    for (const undo of restore) undo();
  }
  return results;
}
