import { Check, ChevronDown } from "lucide-react";
import { Select as SelectPrimitive } from "radix-ui";
import type { ReactNode } from "react";

import { cn } from "./cn";
import { FIELD_BASE, FIELD_DISABLED, FIELD_FOCUS, FIELD_SIZES, type FieldSize } from "./fields";
import { useModalLayer } from "./Modal";

export type SelectSize = FieldSize;

export interface SelectProps {
  value?: string;
  onValueChange?: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  size?: SelectSize;
  ariaLabel?: string;
  className?: string;
  children?: ReactNode;
}

/** A single-choice list box with a field-styled trigger. */
export function Select({
  value,
  onValueChange,
  placeholder = "Select...",
  disabled,
  size = "md",
  ariaLabel,
  className,
  children,
}: SelectProps) {
  // Inside a modal the list joins the modal's layer, so it keeps the accent and stays on top.
  const modalLayer = useModalLayer();
  return (
    <SelectPrimitive.Root value={value} onValueChange={onValueChange} disabled={disabled}>
      <SelectPrimitive.Trigger
        aria-label={ariaLabel}
        className={cn(
          FIELD_BASE,
          "flex items-center justify-between gap-2 text-left",
          "data-[placeholder]:text-text-tertiary",
          FIELD_SIZES[size],
          FIELD_FOCUS,
          FIELD_DISABLED,
          className,
        )}
      >
        <span className="min-w-0 truncate">
          <SelectPrimitive.Value placeholder={placeholder} />
        </span>
        <SelectPrimitive.Icon asChild>
          <ChevronDown
            className="size-4 shrink-0 text-text-tertiary"
            aria-hidden="true"
          />
        </SelectPrimitive.Icon>
      </SelectPrimitive.Trigger>
      <SelectPrimitive.Portal container={modalLayer ?? undefined}>
        <SelectPrimitive.Content
          position="popper"
          sideOffset={4}
          className={cn(
            "relative max-h-[var(--radix-select-content-available-height)] overflow-hidden",
            "min-w-[max(8rem,var(--radix-select-trigger-width))]",
            "rounded-[var(--ah-radius-surface)] border border-[var(--shell-border)]",
            "bg-surface-elevated shadow-[var(--shadow-console-lg)]",
            modalLayer ? "z-[var(--z-modal)]" : "z-[var(--z-dropdown)]",
          )}
        >
          <SelectPrimitive.Viewport className="p-1">{children}</SelectPrimitive.Viewport>
        </SelectPrimitive.Content>
      </SelectPrimitive.Portal>
    </SelectPrimitive.Root>
  );
}

export interface SelectItemProps {
  value: string;
  disabled?: boolean;
  className?: string;
  children?: ReactNode;
}

export function SelectItem({ value, disabled, className, children }: SelectItemProps) {
  return (
    <SelectPrimitive.Item
      value={value}
      disabled={disabled}
      className={cn(
        "relative flex cursor-default select-none items-center py-1.5 pl-8 pr-2 outline-none",
        "rounded-[var(--ah-radius-data)] text-desktop-sm text-text-primary",
        "data-[highlighted]:bg-surface-overlay",
        "data-[disabled]:pointer-events-none data-[disabled]:opacity-50",
        className,
      )}
    >
      <SelectPrimitive.ItemIndicator className="absolute left-2 flex items-center">
        <Check className="size-4 text-[var(--shell-accent-current)]" aria-hidden="true" />
      </SelectPrimitive.ItemIndicator>
      <SelectPrimitive.ItemText>{children}</SelectPrimitive.ItemText>
    </SelectPrimitive.Item>
  );
}

export interface SelectGroupProps {
  label: ReactNode;
  children?: ReactNode;
}

export function SelectGroup({ label, children }: SelectGroupProps) {
  return (
    <SelectPrimitive.Group>
      <SelectPrimitive.Label
        className={cn(
          "px-8 py-1.5 text-desktop-xs font-semibold",
          "text-text-tertiary",
        )}
      >
        {label}
      </SelectPrimitive.Label>
      {children}
    </SelectPrimitive.Group>
  );
}

export function SelectSeparator({ className }: { className?: string }) {
  return (
    <SelectPrimitive.Separator
      className={cn("my-1 h-px bg-border-subtle", className)}
    />
  );
}
