// The colour panel's two palettes, in grid order (eight columns). The chalk
// palette replaces the normal one while the brush style is chalk.
export const normalPalette = Object.freeze([
  '#000000', '#2b2b2b', '#555555', '#808080', '#aaaaaa', '#d4d4d4', '#ffffff', '#f3e9dc',
  '#7f1d1d', '#b91c1c', '#ef4444', '#f87171', '#fca5a5', '#9d174d', '#ec4899', '#f9a8d4',
  '#3e2723', '#5d4037', '#795548', '#8d6e63', '#a1887f', '#b08968', '#d2b48c', '#e6ccb2',
  '#854d0e', '#ca8a04', '#d97706', '#f59e0b', '#fbbf24', '#fde047', '#fef08a', '#fffbeb',
  '#14532d', '#166534', '#16a34a', '#4ade80', '#86efac', '#4d7c0f', '#84cc16', '#d9f99d',
  '#0c4a6e', '#0284c7', '#38bdf8', '#a5f3fc', '#1e3a8a', '#4f46e5', '#7c3aed', '#c4b5fd',
]);

export const chalkPalette = Object.freeze([
  '#ffffff', '#f2ede2', '#d9d4c9', '#a8a49a', '#6f6c65', '#3a3a3a', '#f9e4b7', '#ffe599',
  '#f9cb9c', '#f4a9a8', '#f6c8c8', '#e06666', '#b6d7a8', '#93c47d', '#a2c4c9', '#9fc5e8',
  '#b4a7d6', '#d5a6bd',
]);
