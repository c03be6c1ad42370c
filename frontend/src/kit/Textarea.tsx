import {
  useCallback,
  useId,
  useLayoutEffect,
  useRef,
  type ChangeEvent,
  type ComponentPropsWithRef,
} from "react";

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

export interface TextareaProps extends ComponentPropsWithRef<"textarea"> {
  autoResize?: boolean;
  showCharCount?: boolean;
  error?: string;
  warning?: string;
  success?: string;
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
export function Textarea({
  autoResize = false,
  showCharCount = false,
  maxLength,
  onChange,
  error,
  warning,
  success,
  value,
  ref,
  className,
  "aria-describedby": ariaDescribedBy,
  "aria-invalid": ariaInvalid,
  ...rest
}: TextareaProps) {
  const messageId = `${useId()}-message`;
  const shown = fieldStatus({ error, warning, success });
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
    <div className="w-full">
      <div className="relative">
        <textarea
          {...rest}
          ref={setRef}
          value={value}
          maxLength={maxLength}
          onChange={handleChange}
          aria-invalid={error ? true : ariaInvalid}
          aria-describedby={describedBy(ariaDescribedBy, shown ? messageId : undefined)}
          className={cn(
            FIELD_BASE,
            "block min-h-20 px-4 py-3 text-desktop-sm",
            autoResize ? "resize-none overflow-hidden" : "resize-y",
            FIELD_FOCUS,
            FIELD_DISABLED,
            shown && FIELD_STATUS[shown.status],
            className,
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
      </div>
      {shown && (
        <p id={messageId} className={cn("mt-1 text-desktop-xs", FIELD_STATUS_TEXT[shown.status])}>
          {shown.message}
        </p>
      )}
    </div>
  );
}
