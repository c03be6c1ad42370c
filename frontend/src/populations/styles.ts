// Class sets shared by the population views.

export { ERROR_TEXT } from "../kit/MessageLine.tsx";

/** A chosen choice, row or card. */
export const CHOSEN =
  "border-shell-accent-current bg-shell-accent-soft " +
  "hover:border-shell-accent-current hover:bg-shell-accent-soft";

/** A plain outcome line under a form. */
export const STATUS_TEXT = "text-desktop-sm text-text-secondary";
