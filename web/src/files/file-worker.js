// The file worker's program: a message starts one job of file-jobs.js, or,
// marked `follow`, hands more input to the running job of its id.
import { runJob } from './file-jobs.js';

const inboxes = new Map();

globalThis.onmessage = ({ data }) => {
  if (data.follow) {
    inboxes.get(data.id)?.onmessage?.(data);
    return;
  }
  const inbox = { onmessage: null };
  inboxes.set(data.id, inbox);
  const post = (message, transfer = []) => {
    if (message.final) inboxes.delete(data.id);
    globalThis.postMessage(message, transfer);
  };
  runJob(data, post, inbox);
};
