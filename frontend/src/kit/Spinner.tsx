import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";
import { BUSY_SPIN } from "./motion";

export type SpinnerSize = "md" | "lg";

export interface SpinnerProps extends ComponentPropsWithRef<"span"> {
  size?: SpinnerSize;
}

const SIZES: Record<SpinnerSize, string> = { md: "size-4", lg: "size-6" };

/**
 * A spinning ring in the text colour, open at the top: 16px, or 24px at `lg`. Decorative by
 * default, since the text beside it says what is under way.
 */
export function Spinner({
  size = "md",
  className,
  "aria-hidden": ariaHidden = true,
  ...rest
}: SpinnerProps) {
  return (
    <span
      {...rest}
      aria-hidden={ariaHidden}
      className={cn(
        "inline-block shrink-0 rounded-full border-2 border-current border-t-transparent",
        BUSY_SPIN,
        SIZES[size],
        className,
      )}
    />
  );
}
