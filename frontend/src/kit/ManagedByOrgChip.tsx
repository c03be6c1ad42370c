import { Building2 } from "lucide-react";
import { cn } from "./cn";

export interface ManagedByOrgChipProps {
  /** Where the managing policy comes from; shown as the chip's title. */
  sourcePath?: string;
  className?: string;
}

export function ManagedByOrgChip({ sourcePath, className }: ManagedByOrgChipProps) {
  return (
    <span
      title={sourcePath}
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
