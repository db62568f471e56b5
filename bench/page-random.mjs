// Page code for the benchmarks' pictures: a seeded xorshift generator
// `next()` giving numbers in [0, 1), so every run draws the same picture.
export function pageRandom(seed) {
  return `
let state = ${seed} >>> 0 || 1;
const next = () => {
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  return state / 4294967296;
};`;
}
