// At most a given number of asynchronous jobs under way at once; the rest
// wait their turn in the order they came.

/** A function run(job) that starts job() when a place is free and resolves with its result. */
export function createLimit(places) {
  let underWay = 0;
  const waiting = [];
  return async function run(job) {
    if (underWay >= places) await new Promise((resolve) => waiting.push(resolve));
    else underWay += 1;
    try {
      return await job();
    } finally {
      const next = waiting.shift();
      if (next) next();
      else underWay -= 1;
    }
  };
}
