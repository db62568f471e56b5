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
