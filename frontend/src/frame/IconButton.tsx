import type { ComponentProps, ReactNode } from "react";

import { cn } from "../kit/cn";
import { Tooltip, type TooltipProps } from "../kit/Tooltip";

export interface IconButtonProps extends Omit<ComponentProps<"button">, "aria-label"> {
  /** The accessible name, and the tooltip's text unless `hint` is given. */
  label: string;
  hint?: ReactNode;
  /** How the tooltip shows; false for none. */
  tooltip?: Omit<TooltipProps, "content" | "children"> | false;
  "data-testid"?: string;
}

/** A frame button named by its tooltip: title bar toggles, window controls, activity bar items. */
export function IconButton({ label, hint, tooltip = {}, className, ...rest }: IconButtonProps) {
  const button = (
    <button
      type="button"
      aria-label={label}
      {...rest}
      className={cn("transition-colors duration-fast", className)}
    />
  );
  if (tooltip === false) return button;
  return (
    <Tooltip content={hint ?? label} {...tooltip}>
      {button}
    </Tooltip>
  );
}
