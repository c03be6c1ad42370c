import { Check, ChevronDown } from "lucide-react";
import { Select as SelectPrimitive } from "radix-ui";
import type { ComponentPropsWithRef, ReactNode } from "react";

import { cn } from "./cn";
import { FIELD_BASE, FIELD_DISABLED, FIELD_FOCUS, FIELD_SIZES, type FieldSize } from "./fields";
import { useModalLayer } from "./Modal";

export type SelectSize = FieldSize;

type TriggerProps = ComponentPropsWithRef<typeof SelectPrimitive.Trigger>;

/** The list's own props; the rest are the trigger button's. */
export interface SelectProps extends Omit<TriggerProps, "value" | "defaultValue" | "dir"> {
  value?: string;
  onValueChange?: (value: string) => void;
  placeholder?: string;
  size?: SelectSize;
  ariaLabel?: string;
  /** The items, groups and separators of the list. */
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
  ...trigger
}: SelectProps) {
  // Inside a modal the list joins the modal's layer, so it keeps the accent and stays on top.
  const modalLayer = useModalLayer();
  return (
    <SelectPrimitive.Root value={value} onValueChange={onValueChange} disabled={disabled}>
      <SelectPrimitive.Trigger
        {...trigger}
        aria-label={ariaLabel ?? trigger["aria-label"]}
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
          <ChevronDown className="size-4 shrink-0 text-text-tertiary" aria-hidden="true" />
        </SelectPrimitive.Icon>
      </SelectPrimitive.Trigger>
      <SelectPrimitive.Portal container={modalLayer ?? undefined}>
        <SelectPrimitive.Content
          position="popper"
          sideOffset={4}
          className={cn(
            "relative max-h-select-content overflow-hidden",
            "min-w-[max(8rem,var(--radix-select-trigger-width))]",
            "rounded-surface border border-shell-border",
            "bg-surface-elevated shadow-console-lg",
            modalLayer ? "z-modal" : "z-dropdown",
          )}
        >
          <SelectPrimitive.Viewport className="p-1">{children}</SelectPrimitive.Viewport>
        </SelectPrimitive.Content>
      </SelectPrimitive.Portal>
    </SelectPrimitive.Root>
  );
}

export type SelectItemProps = ComponentPropsWithRef<typeof SelectPrimitive.Item>;

export function SelectItem({ className, children, ...rest }: SelectItemProps) {
  return (
    <SelectPrimitive.Item
      {...rest}
      className={cn(
        "relative flex cursor-default select-none items-center py-1.5 pl-8 pr-2 outline-none",
        "rounded-data text-desktop-sm text-text-primary",
        "data-[highlighted]:bg-surface-overlay",
        "data-[disabled]:pointer-events-none data-[disabled]:opacity-50",
        className,
      )}
    >
      <SelectPrimitive.ItemIndicator className="absolute left-2 flex items-center">
        <Check className="size-4 text-shell-accent-current" aria-hidden="true" />
      </SelectPrimitive.ItemIndicator>
      <SelectPrimitive.ItemText>{children}</SelectPrimitive.ItemText>
    </SelectPrimitive.Item>
  );
}

export interface SelectGroupProps extends ComponentPropsWithRef<typeof SelectPrimitive.Group> {
  label: ReactNode;
}

export function SelectGroup({ label, children, ...rest }: SelectGroupProps) {
  return (
    <SelectPrimitive.Group {...rest}>
      <SelectPrimitive.Label className="px-8 py-1.5 text-desktop-xs font-semibold text-text-tertiary">
        {label}
      </SelectPrimitive.Label>
      {children}
    </SelectPrimitive.Group>
  );
}

export function SelectSeparator({
  className,
  ...rest
}: ComponentPropsWithRef<typeof SelectPrimitive.Separator>) {
  return (
    <SelectPrimitive.Separator {...rest} className={cn("my-1 h-px bg-border-subtle", className)} />
  );
}
