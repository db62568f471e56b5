// The recently used files: kept in the web view's indexed database across
// runs, and in memory since the page loaded so that the list works even when
// the database cannot be used. Nothing here ever fails towards the user.
export const MAX_RECENT_FILES = 8;
const DATABASE = 'oxapaint';
const STORE = 'recent-files';

const nativePathOf = (file) => (typeof file?.nativePath === 'string' && file.nativePath !== '' ? file.nativePath : null);

// Two files are one recent entry when their native paths agree, or, when
// either has none, when name and size agree.
export function sameRecentFile(entry, file) {
  const path = nativePathOf(file);
  if (entry.nativePath && path) return entry.nativePath === path;
  return entry.name === file.name && entry.blob?.size === file.size;
}

// Resolves when the transaction commits; rejects when it fails or aborts.
export function transactionDone(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new Error('The transaction was aborted'));
  });
}

const requestDone = (request) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});

// indexedDB: the web view's database factory (undefined when there is none);
// now: the clock in milliseconds.
export function createRecentFiles({ indexedDB = globalThis.indexedDB, now = () => Date.now() } = {}) {
  let inMemory = [];
  // Files still on their way into the list, which a listing waits for.
  const arriving = new Set();

  function openRecentDatabase() {
    if (!indexedDB) return Promise.reject(new Error('IndexedDB unavailable'));
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(DATABASE, 1);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'time' });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error('The recent-files database is in use elsewhere'));
    });
  }

  async function store(entry, file) {
    const db = await openRecentDatabase();
    try {
      const transaction = db.transaction(STORE, 'readwrite');
      const done = transactionDone(transaction);
      const records = transaction.objectStore(STORE);
      const all = records.getAll();
      all.onsuccess = () => {
        const others = [];
        for (const record of all.result) {
          if (sameRecentFile(record, file)) records.delete(record.time);
          else others.push(record.time);
        }
        others.sort((a, b) => a - b);
        while (others.length >= MAX_RECENT_FILES) records.delete(others.shift());
        records.put(entry);
      };
      await done;
    } finally {
      db.close();
    }
  }

  // file: a file object, or a promise of one (whose time is the time of
  // this call).
  async function addRecentFile(file) {
    const time = now();
    const given = Promise.resolve(file);
    const listed = given.then((arrived) => {
      const entry = { time, name: arrived.name, blob: arrived, nativePath: nativePathOf(arrived) };
      // Newest first by the time of the call: a file that took a while to
      // arrive goes below those added after it.
      inMemory = [entry, ...inMemory.filter((old) => !sameRecentFile(old, arrived))]
        .sort((a, b) => b.time - a.time)
        .slice(0, MAX_RECENT_FILES);
      return entry;
    });
    arriving.add(listed);
    let entry;
    try {
      entry = await listed;
    } finally {
      arriving.delete(listed);
    }
    try {
      await store(entry, entry.blob);
    } catch {
      // The database is a convenience; the in-memory list still shows it.
    }
  }

  async function listRecentFiles() {
    await Promise.allSettled([...arriving]);
    let stored;
    try {
      const db = await openRecentDatabase();
      try {
        const transaction = db.transaction(STORE, 'readonly');
        stored = await requestDone(transaction.objectStore(STORE).getAll());
      } finally {
        db.close();
      }
    } catch {
      return [...inMemory];
    }
    const kept = stored.filter((record) => !inMemory.some((entry) => sameRecentFile(record, entry.blob)));
    // A stable sort keeps in-memory entries ahead of stored ones of the same time.
    return [...inMemory, ...kept].sort((a, b) => b.time - a.time).slice(0, MAX_RECENT_FILES);
  }

  return { addRecentFile, listRecentFiles, openRecentDatabase };
}

// The file for a recent entry: read again from disk when it has a native
// path (so it opens what is there now, with its save target), else made
// from the stored bytes.
export async function reopenRecentFile(entry, native) {
  if (entry.nativePath) return native.readNativeFile(entry.nativePath);
  return new File([entry.blob], entry.name);
}
