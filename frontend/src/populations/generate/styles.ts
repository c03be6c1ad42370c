// Class sets shared by the generation views.

export const ERROR_BOX =
  "rounded-surface border border-status-error/40 bg-status-error/10 px-desktop-sm py-2 " +
  "text-desktop-sm text-status-error";

export const FIELD_LABEL = "text-desktop-sm font-medium text-text-primary";

export const HELP_TEXT = "text-desktop-xs text-text-tertiary";
