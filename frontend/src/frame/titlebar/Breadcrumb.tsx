import { ChevronRight } from "lucide-react";

import { cn } from "../../kit/cn";
import type { BreadcrumbSegment, LinkComponentType } from "../types";
import { breadcrumbFromPath } from "./breadcrumbPath";
import { PlainLink } from "./PlainLink";

export interface BreadcrumbProps {
  pathname: string;
  segments?: BreadcrumbSegment[];
  LinkComponent?: LinkComponentType;
  className?: string;
}

const LINK =
  "block max-w-[160px] truncate rounded-[4px] px-1 text-text-tertiary " +
  "transition-colors duration-fast hover:text-text-primary " +
  "focus-visible:outline-none focus-visible:ring-1 " +
  "focus-visible:ring-shell-accent-current";

const CURRENT = "block max-w-[220px] truncate px-1 font-medium text-text-primary";

/** Where the page sits: links to the pages above it, then the page itself as plain text. */
export function Breadcrumb({
  pathname,
  segments,
  LinkComponent: Link = PlainLink,
  className,
}: BreadcrumbProps) {
  const shown = segments ?? breadcrumbFromPath(pathname);
  if (shown.length === 0) return null;
  const last = shown.length - 1;

  return (
    <nav aria-label="Breadcrumb" data-testid="breadcrumb" className={cn("min-w-0", className)}>
      <ol className="flex min-w-0 items-center gap-0.5 text-desktop-sm">
        {shown.map((segment, index) => (
          <li key={`${segment.href}-${index}`} className="flex min-w-0 items-center gap-0.5">
            {index > 0 && (
              <ChevronRight
                size={14}
                strokeWidth={1.75}
                aria-hidden="true"
                className="shrink-0 text-text-tertiary"
              />
            )}
            {index === last ? (
              <span aria-current="page" className={CURRENT}>
                {segment.label}
              </span>
            ) : (
              <Link href={segment.href} className={LINK}>
                {segment.label}
              </Link>
            )}
          </li>
        ))}
      </ol>
    </nav>
  );
}
