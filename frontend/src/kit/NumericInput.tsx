import type { KeyboardEvent } from "react";

import { Input, type InputProps } from "./Input";
import { hasLeadingNumber, leadingNumber } from "./numbers";

export interface NumericInputProps extends Omit<
  InputProps,
  "type" | "inputMode" | "value" | "onChange" | "min" | "max"
> {
  /** The text as typed. */
  value: string;
  onValueChange: (text: string) => void;
  /** The bounds of stepping with the arrow keys; typing is not limited by them. */
  min: number;
  max: number;
  /** The number the field reads from its text, which the arrows step from; by default the
   * number the text starts with. */
  readValue?: (text: string) => number;
}

const STEPS: Record<string, 1 | -1> = { ArrowUp: 1, ArrowDown: -1 };

/**
 * A text field for a number. It hands on the typed text as it is (a number field would report
 * "42abc" as empty); Arrow Up and Down step the number it reads by 1 within the bounds.
 */
export function NumericInput({
  value,
  onValueChange,
  min,
  max,
  readValue = leadingNumber,
  onKeyDown,
  ...rest
}: NumericInputProps) {
  const stepped = (event: KeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    const step = STEPS[event.key];
    if (event.defaultPrevented || step === undefined) return;
    event.preventDefault();
    const from = readValue(value);
    const next = step > 0 ? Math.floor(from) + 1 : Math.ceil(from) - 1;
    onValueChange(String(Math.min(max, Math.max(min, next))));
  };
  return (
    <Input
      {...rest}
      type="text"
      inputMode="numeric"
      role="spinbutton"
      aria-valuemin={min}
      aria-valuemax={max}
      aria-valuenow={hasLeadingNumber(value) ? readValue(value) : undefined}
      value={value}
      onChange={(event) => onValueChange(event.target.value)}
      onKeyDown={stepped}
    />
  );
}
