/** The frame of a box inside a section. */
export const BOX = "rounded-[var(--ah-radius-surface)] border border-border-subtle";
