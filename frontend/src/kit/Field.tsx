import { useId, type AriaAttributes, type ReactNode } from "react";
import type { ClassValue } from "clsx";

import { cn } from "./cn";
import {
  FIELD_BASE,
  FIELD_DISABLED,
  FIELD_FOCUS,
  FIELD_STATUS,
  FIELD_STATUS_TEXT,
  describedBy,
  fieldStatus,
} from "./fields";

/** The three messages of a text field; one is shown, error before warning before success. */
export interface FieldMessages {
  error?: string;
  warning?: string;
  success?: string;
}

/** What the wrapped control takes: its described-by ids, its invalid state and its classes. */
export interface FieldControl {
  aria: Pick<AriaAttributes, "aria-describedby" | "aria-invalid">;
  /** The field look around the control's own classes, status and caller's class last. */
  classes: (...own: ClassValue[]) => string;
}

/** The field's props the frame handles rather than the control. */
export interface FieldFrameInput extends FieldMessages {
  "aria-describedby"?: string;
  "aria-invalid"?: AriaAttributes["aria-invalid"];
  /** The caller's class for the control. */
  className?: string;
}

export interface FieldFrameProps extends FieldFrameInput {
  /** The control and what sits over it (icons, a counter). */
  children: (control: FieldControl) => ReactNode;
}

const FRAME_KEYS: readonly string[] = [
  "error",
  "warning",
  "success",
  "className",
  "aria-describedby",
  "aria-invalid",
] satisfies (keyof FieldFrameInput)[];

/** Splits a field's props into the frame's and the rest, which go to the control. */
export function splitFieldProps<P extends FieldFrameInput>(
  props: P,
): [FieldFrameInput, Omit<P, keyof FieldFrameInput>] {
  const entries = Object.entries(props);
  const frame = Object.fromEntries(entries.filter(([key]) => FRAME_KEYS.includes(key)));
  const rest = Object.fromEntries(entries.filter(([key]) => !FRAME_KEYS.includes(key)));
  return [frame, rest as Omit<P, keyof FieldFrameInput>];
}

/** A text field's frame: the control in a positioned box and its one status message below. */
export function FieldFrame({ children, ...frame }: FieldFrameProps) {
  const messageId = `${useId()}-message`;
  const shown = fieldStatus(frame);
  const control: FieldControl = {
    aria: {
      "aria-invalid": frame.error ? true : frame["aria-invalid"],
      "aria-describedby": describedBy(frame["aria-describedby"], shown ? messageId : undefined),
    },
    classes: (...own) =>
      cn(
        FIELD_BASE,
        own,
        FIELD_FOCUS,
        FIELD_DISABLED,
        shown && FIELD_STATUS[shown.status],
        frame.className,
      ),
  };
  return (
    <div className="w-full">
      <div className="relative">{children(control)}</div>
      {shown && (
        <p id={messageId} className={cn("mt-1 text-desktop-xs", FIELD_STATUS_TEXT[shown.status])}>
          {shown.message}
        </p>
      )}
    </div>
  );
}
