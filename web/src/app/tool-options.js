// The tool options an editor starts with; the option controls edit them.
export function defaultToolOptions() {
  return {
    color: { r: 0.227, g: 0.627, b: 1, a: 1 },
    size: 24,
    hardness: 0.7,
    flow: 1,
    wandTolerance: 32,
    wandSampleMerged: true,
    fillTolerance: 32,
    fillMode: 'contiguous',
    brushStyle: 'smooth',
  };
}
