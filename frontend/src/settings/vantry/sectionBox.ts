/** The frame of a box inside a section. */
export const BOX = "rounded-surface border border-border-subtle";
