// Class sets shared by the kit's fields (Input, Textarea, Select) and its controls.

/** A disabled field: half opacity and the not-allowed cursor. */
export const FIELD_DISABLED = "disabled:cursor-not-allowed disabled:opacity-50";

/** A focused field: accent border and a 1px ring of the same colour instead of the outline. */
export const FIELD_FOCUS =
  "focus:outline-none focus:border-shell-accent-current focus:ring-1 " +
  "focus:ring-shell-accent-current";

export type FieldSize = "sm" | "md";

/** Height, padding and text of a single-line field or a list box's trigger. */
export const FIELD_SIZES: Record<FieldSize, string> = {
  md: "h-10 px-3 text-desktop-sm",
  sm: "h-8 px-2 text-desktop-xs",
};

export type FieldStatus = "error" | "warning" | "success";

/** Border and focus ring in the status colour. */
export const FIELD_STATUS: Record<FieldStatus, string> = {
  error: "border-status-error focus:border-status-error " + "focus:ring-status-error",
  warning: "border-status-warning focus:border-status-warning " + "focus:ring-status-warning",
  success: "border-status-success focus:border-status-success " + "focus:ring-status-success",
};

/** Message colour of each status. */
export const FIELD_STATUS_TEXT: Record<FieldStatus, string> = {
  error: "text-status-error",
  warning: "text-status-warning",
  success: "text-status-success",
};

/** Base look shared by the kit's text fields. */
export const FIELD_BASE =
  "w-full rounded-data border border-shell-border " +
  "bg-surface-input text-text-primary " +
  "placeholder:text-text-tertiary transition-[border-color,box-shadow] " +
  "duration-fast ease-default";

/** Joins the caller's description ids with the message id, the caller's first. */
export function describedBy(own: string | undefined, messageId: string | undefined) {
  const ids = [own, messageId].filter(Boolean).join(" ");
  return ids === "" ? undefined : ids;
}

/** A focused control (button, box, switch): 2px accent ring, 2px off in the app surface colour. */
export const CONTROL_FOCUS =
  "focus-visible:outline-none focus-visible:ring-2 " +
  "focus-visible:ring-shell-accent-current focus-visible:ring-offset-2 " +
  "focus-visible:ring-offset-shell-bg";

/** The status shown of the three messages: error before warning before success. */
export function fieldStatus(messages: {
  error?: string;
  warning?: string;
  success?: string;
}): { status: FieldStatus; message: string } | null {
  if (messages.error) return { status: "error", message: messages.error };
  if (messages.warning) return { status: "warning", message: messages.warning };
  if (messages.success) return { status: "success", message: messages.success };
  return null;
}
