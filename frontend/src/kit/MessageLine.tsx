/** A failure line under a form or an action. */
export const ERROR_TEXT = "text-desktop-sm text-status-error";

export interface MessageLineProps {
  message: string | null;
  /** "alert" for a failure (the default), "status" for a plain outcome. */
  role?: "alert" | "status";
  className?: string;
}

/** One line of text under a form or an action; nothing while there is none. */
export function MessageLine({ message, role = "alert", className = ERROR_TEXT }: MessageLineProps) {
  if (message === null) return null;
  return (
    <p role={role} className={className}>
      {message}
    </p>
  );
}
