import { useId, type ReactNode } from "react";
import { Input, type InputProps } from "../../kit/Input.tsx";

export interface LabelledInputProps extends Omit<InputProps, "id"> {
  label: string;
  /** Shown after the field on the same row (a button). */
  trailing?: ReactNode;
}

/** A text field with its label above it. */
export function LabelledInput({ label, trailing, ...input }: LabelledInputProps) {
  const id = useId();
  return (
    <div className="flex min-w-0 flex-col gap-1">
      <label htmlFor={id} className="text-desktop-xs font-medium text-text-secondary">
        {label}
      </label>
      <div className="flex min-w-0 items-start gap-2">
        <div className="min-w-0 flex-1">
          <Input {...input} id={id} />
        </div>
        {trailing}
      </div>
    </div>
  );
}
