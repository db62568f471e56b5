// The error kind of every argument and state check that automation makes.
// These are expected failures: they become the reply's error text and are
// not written to the console.
export class AutomationError extends Error {
  constructor(message) {
    super(message);
    this.name = 'AutomationError';
  }
}

export function fail(message) {
  throw new AutomationError(message);
}
