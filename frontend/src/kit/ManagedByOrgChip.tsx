import { Building2 } from "lucide-react";
import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";

export interface ManagedByOrgChipProps extends Omit<ComponentPropsWithRef<"span">, "children"> {
  /** Where the managing policy comes from; shown as the chip's title. */
  sourcePath?: string;
  className?: string;
}

export function ManagedByOrgChip({ sourcePath, className, ...rest }: ManagedByOrgChipProps) {
  return (
    <span
      {...rest}
      title={sourcePath ?? rest.title}
      className={cn(
        "inline-flex items-center gap-1 rounded-[4px] px-1.5 py-0.5 whitespace-nowrap",
        "bg-text-tertiary/15 text-desktop-xs text-text-secondary",
        className,
      )}
    >
      <Building2 size={11} aria-hidden />
      Managed by your organization
    </span>
  );
}
