import {
  useCallback,
  useLayoutEffect,
  useRef,
  type ChangeEvent,
  type ComponentPropsWithRef,
} from "react";

import { cn } from "./cn";
import { FieldFrame, splitFieldProps, type FieldMessages } from "./Field";

export interface TextareaProps extends ComponentPropsWithRef<"textarea">, FieldMessages {
  autoResize?: boolean;
  showCharCount?: boolean;
}

function fitToContent(element: HTMLTextAreaElement) {
  element.style.height = "auto";
  element.style.height = `${element.scrollHeight}px`;
}

function valueLength(value: TextareaProps["value"]): number {
  if (value === undefined || value === null) return 0;
  return typeof value === "string" ? value.length : String(value).length;
}

/** A multi-line text field, optionally growing with its content and counting characters. */
export function Textarea(props: TextareaProps) {
  const [
    frame,
    { autoResize = false, showCharCount = false, maxLength, onChange, value, ref, ...rest },
  ] = splitFieldProps(props);
  const own = useRef<HTMLTextAreaElement | null>(null);

  const setRef = useCallback(
    (element: HTMLTextAreaElement | null) => {
      own.current = element;
      if (typeof ref === "function") ref(element);
      else if (ref) ref.current = element;
    },
    [ref],
  );

  // Fits on first show and whenever a controlled value changes.
  useLayoutEffect(() => {
    if (autoResize && own.current) fitToContent(own.current);
  }, [autoResize, value]);

  const handleChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    onChange?.(event);
    if (autoResize) fitToContent(event.currentTarget);
  };

  const counted = showCharCount && maxLength !== undefined;
  return (
    <FieldFrame {...frame}>
      {(field) => (
        <>
          <textarea
            {...rest}
            {...field.aria}
            ref={setRef}
            value={value}
            maxLength={maxLength}
            onChange={handleChange}
            className={field.classes(
              "block min-h-20 px-4 py-3 text-desktop-sm",
              autoResize ? "resize-none overflow-hidden" : "resize-y",
            )}
          />
          {counted && (
            <span
              className={cn(
                "pointer-events-none absolute bottom-2 right-3",
                "text-desktop-xs text-text-tertiary",
              )}
            >
              {valueLength(value)}/{maxLength}
            </span>
          )}
        </>
      )}
    </FieldFrame>
  );
}
