// Reading several render targets as they are now without holding the page
// for all of them at once: one asynchronous read after another, frames drawn
// in between, and any target that is about to be written or disposed read
// at that moment, so every result is what its target held when the reads
// were asked for.

/**
 * Asynchronous reads of several targets as they are now, one after
 * another: jobs: [{target, read()}], where read() starts reading its target
 * and answers a promise of the value, later writes not counting (as
 * readPixelsAsync does). Each job starts once the one before has answered;
 * a job whose target is about to be written or disposed starts at that
 * moment. onRead(index, value) gets each value as it arrives and may
 * answer false to start no further job (their values stay undefined).
 * Resolves with the values in the jobs' order.
 */
export async function readAsyncInTurns(writes, jobs, onRead = () => {}) {
  const reads = new Array(jobs.length);
  let stopped = false;
  const start = (index) => {
    if (!reads[index]) {
      try {
        reads[index] = Promise.resolve(jobs[index].read());
      } catch (error) {
        reads[index] = Promise.reject(error);
      }
      // A read begun early whose value is no longer wanted fails quietly.
      reads[index].catch(() => {});
    }
    return reads[index];
  };
  const startFor = (target) => {
    if (stopped) return;
    jobs.forEach((job, index) => { if (job.target === target) start(index); });
  };
  const stopWatching = writes.beforeWrite(startFor);
  const restore = [...new Set(jobs.map((job) => job.target))].map((target) => {
    const dispose = target.dispose;
    target.dispose = function disposeAfterReading(...args) {
      writes.aboutToChange(target);
      return dispose.apply(this, args);
    };
    return () => { target.dispose = dispose; };
  });
  const results = new Array(jobs.length);
  try {
    for (let index = 0; index < jobs.length && !stopped; index++) {
      results[index] = await start(index);
      if (onRead(index, results[index]) === false) stopped = true;
    }
    // Reads started early by a write keep their targets' copies until done.
    await Promise.allSettled(reads.filter(Boolean));
  } finally {
    stopped = true;
    stopWatching();
    for (const undo of restore) undo();
  }
  return results;
}
