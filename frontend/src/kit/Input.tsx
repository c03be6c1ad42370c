import type { ComponentPropsWithRef, ReactNode } from "react";

import { cn } from "./cn";
import { FieldFrame, splitFieldProps, type FieldMessages } from "./Field";
import { FIELD_SIZES, type FieldSize } from "./fields";

export type InputSize = FieldSize;

export interface InputProps extends Omit<ComponentPropsWithRef<"input">, "size">, FieldMessages {
  inputSize?: InputSize;
  leftIcon?: ReactNode;
  rightIcon?: ReactNode;
}

const ICON =
  "pointer-events-none absolute top-1/2 flex -translate-y-1/2 items-center " + "text-text-tertiary";

/** A single-line text field with optional icons and one status message below it. */
export function Input(props: InputProps) {
  const [frame, { inputSize = "md", leftIcon, rightIcon, ...rest }] = splitFieldProps(props);
  return (
    <FieldFrame {...frame}>
      {(field) => (
        <>
          {leftIcon && <span className={cn(ICON, "left-3")}>{leftIcon}</span>}
          <input
            {...rest}
            {...field.aria}
            className={field.classes(
              FIELD_SIZES[inputSize],
              leftIcon ? "pl-9" : undefined,
              rightIcon ? "pr-9" : undefined,
            )}
          />
          {rightIcon && <span className={cn(ICON, "right-3")}>{rightIcon}</span>}
        </>
      )}
    </FieldFrame>
  );
}
