// get_state: the full state snapshot.
export function getStateCommand({ readers }) {
  return () => readers.stateSnapshot();
}
