import type { CSSProperties, ReactNode } from "react";

import { cn } from "../../kit/cn.ts";
import { IconButton } from "../IconButton.tsx";
import type { ActivityItem, ActivitySection, ProductAccentName } from "../types.ts";
import { isActiveHref, lightsHeading } from "./activeHref.ts";

export const ACTIVITY_BAR_WIDTH = 56;
export const ACTIVITY_BAR_EXPANDED_WIDTH = 200;

/** Each accent as red, green, blue: the collapsed bar's tooltips, dividers and active marks. */
export const ACTIVITY_ACCENT_RGB: Record<ProductAccentName, string> = {
  amber: "232 168 56",
  mint: "77 212 176",
  cyan: "59 130 246",
  violet: "167 139 250",
  slate: "148 163 184",
  citron: "168 212 78",
};

export interface ActivityBarProps {
  sections: ActivitySection[];
  activeHref: string;
  onSelect: (href: string) => void;
  expanded: boolean;
  className?: string;
  productAccent?: ProductAccentName;
}

interface ItemViewProps {
  item: ActivityItem;
  activeHref: string;
  expanded: boolean;
  child: boolean;
  accent: string;
  onSelect: (href: string) => void;
}

function Badge({ children, corner }: { children: ReactNode; corner: boolean }) {
  return (
    <span
      className={cn(
        "inline-flex h-4 min-w-4 items-center justify-center rounded-full px-1",
        "bg-activity-accent text-[10px] font-semibold leading-none",
        "text-text-inverse",
        corner ? "absolute -right-0.5 -top-0.5" : "ml-auto shrink-0",
      )}
    >
      {children}
    </span>
  );
}

function ItemButton({ item, activeHref, expanded, child, accent, onSelect }: ItemViewProps) {
  const active = isActiveHref(activeHref, item.href);
  const Icon = item.icon;
  const hasBadge = item.badge !== undefined && item.badge !== null && item.badge !== false;
  // Collapsed, the tooltip names the item in the product's accent.
  const tooltip =
    expanded || item.disabled
      ? false
      : {
          delay: 0,
          placement: "right" as const,
          style: {
            color: `rgb(${accent})`,
            boxShadow: `inset 0 0 0 1px rgb(${accent} / 0.35), var(--shadow-console-md)`,
          },
        };
  return (
    <IconButton
      label={item.label}
      tooltip={tooltip}
      aria-pressed={active}
      data-testid={`activity-bar-item-${item.id}`}
      data-active={active ? "true" : undefined}
      data-child={child ? "true" : undefined}
      disabled={item.disabled}
      onClick={() => onSelect(item.href)}
      className={cn(
        "group relative flex shrink-0 items-center rounded-data",
        "ease-default",
        "focus-visible:outline-2 focus-visible:outline-offset-[-2px]",
        "disabled:cursor-not-allowed disabled:opacity-40",
        expanded
          ? cn("h-9 w-full gap-2.5 pr-2.5 text-left", child ? "pl-9" : "pl-3")
          : "size-10 justify-center",
        active
          ? "bg-activity-accent/12 text-text-primary"
          : cn(
              "text-text-tertiary",
              "enabled:hover:bg-surface-raised enabled:hover:text-text-primary",
            ),
      )}
    >
      {active && (
        <span
          aria-hidden
          className={cn(
            "absolute bottom-1.5 left-0 top-1.5 w-0.5 rounded-full",
            "bg-activity-accent",
          )}
        />
      )}
      {!(expanded && child) && (
        <span aria-hidden className={cn("inline-flex shrink-0", active && "text-activity-accent")}>
          <Icon size={expanded ? 16 : 22} />
        </span>
      )}
      {expanded && (
        <span className="min-w-0 flex-1 truncate text-[14px] font-medium leading-5">
          {item.label}
        </span>
      )}
      {hasBadge && <Badge corner={!expanded}>{item.badge}</Badge>}
    </IconButton>
  );
}

function ItemTree(props: Omit<ItemViewProps, "child">) {
  const { item } = props;
  return (
    <>
      <ItemButton {...props} child={false} />
      {(item.children ?? []).map((childItem) => (
        <ItemButton key={childItem.id} {...props} item={childItem} child />
      ))}
    </>
  );
}

/** The column of navigation sections at the frame's left edge. */
export function ActivityBar({
  sections,
  activeHref,
  onSelect,
  expanded,
  className,
  productAccent = "amber",
}: ActivityBarProps) {
  const accent = ACTIVITY_ACCENT_RGB[productAccent] ?? ACTIVITY_ACCENT_RGB.amber;
  const width = expanded ? ACTIVITY_BAR_EXPANDED_WIDTH : ACTIVITY_BAR_WIDTH;
  return (
    <nav
      aria-label="Activity bar"
      data-testid="activity-bar"
      data-expanded={expanded ? "true" : "false"}
      style={{ width, "--activity-accent": accent } as CSSProperties}
      className={cn(
        "flex h-full shrink-0 flex-col border-r border-shell-border bg-surface-panel",
        className,
      )}
    >
      <div
        className={cn(
          "flex min-h-0 flex-1 flex-col overflow-y-auto overflow-x-hidden py-2",
          expanded ? "gap-3 px-2" : "items-center gap-1.5 px-2",
        )}
      >
        {sections.map((section, index) => {
          const lit = section.items.some((item) => lightsHeading(activeHref, item));
          return (
            <div
              key={section.id}
              role="group"
              aria-label={section.label}
              data-testid={`activity-bar-section-${section.id}`}
              className={cn("flex flex-col gap-0.5", !expanded && "items-center")}
            >
              {expanded ? (
                <div
                  className={cn(
                    "truncate px-3 pb-1 pt-1 text-[10px] font-semibold",
                    "tracking-[0.12em]",
                    lit ? "text-activity-accent" : "text-text-tertiary",
                  )}
                >
                  {section.label.toUpperCase()}
                </div>
              ) : (
                index > 0 && <div aria-hidden className="mb-1.5 h-px w-6 bg-activity-accent/40" />
              )}
              {section.items.map((item) => (
                <ItemTree
                  key={item.id}
                  item={item}
                  activeHref={activeHref}
                  expanded={expanded}
                  accent={accent}
                  onSelect={onSelect}
                />
              ))}
            </div>
          );
        })}
      </div>
    </nav>
  );
}
