import { useId, type ComponentPropsWithRef, type ReactNode } from "react";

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

export type InputSize = "sm" | "md";

export interface InputProps extends Omit<ComponentPropsWithRef<"input">, "size"> {
  inputSize?: InputSize;
  error?: string;
  warning?: string;
  success?: string;
  leftIcon?: ReactNode;
  rightIcon?: ReactNode;
}

const SIZES: Record<InputSize, string> = {
  md: "h-10 px-3 text-desktop-sm",
  sm: "h-8 px-2 text-desktop-xs",
};

const ICON =
  "pointer-events-none absolute top-1/2 flex -translate-y-1/2 items-center " +
  "text-text-tertiary";

/** A single-line text field with optional icons and one status message below it. */
export function Input({
  inputSize = "md",
  error,
  warning,
  success,
  leftIcon,
  rightIcon,
  type,
  className,
  "aria-describedby": ariaDescribedBy,
  "aria-invalid": ariaInvalid,
  ...rest
}: InputProps) {
  const messageId = `${useId()}-message`;
  const shown = fieldStatus({ error, warning, success });
  return (
    <div className="w-full">
      <div className="relative">
        {leftIcon && <span className={cn(ICON, "left-3")}>{leftIcon}</span>}
        <input
          {...rest}
          type={type}
          aria-invalid={error ? true : ariaInvalid}
          aria-describedby={describedBy(ariaDescribedBy, shown ? messageId : undefined)}
          className={cn(
            FIELD_BASE,
            SIZES[inputSize],
            leftIcon ? "pl-9" : undefined,
            rightIcon ? "pr-9" : undefined,
            FIELD_FOCUS,
            FIELD_DISABLED,
            shown && FIELD_STATUS[shown.status],
            className,
          )}
        />
        {rightIcon && <span className={cn(ICON, "right-3")}>{rightIcon}</span>}
      </div>
      {shown && (
        <p id={messageId} className={cn("mt-1 text-desktop-xs", FIELD_STATUS_TEXT[shown.status])}>
          {shown.message}
        </p>
      )}
    </div>
  );
}
