// Class sets shared by the learning views.

/** A chosen profile row or card, and the switched-on AI card. */
export const HIGHLIGHTED =
  "border-[var(--shell-accent-current)] bg-[var(--shell-accent-soft)] " +
  "hover:border-[var(--shell-accent-current)] hover:bg-[var(--shell-accent-soft)]";

export const ERROR_TEXT = "text-desktop-sm text-status-error";
