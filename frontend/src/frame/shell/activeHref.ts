import type { ActivityItem } from "../types.ts";

/** An item is active on its own target and on every path below it ("/" only on "/"). */
export function isActiveHref(activeHref: string, href: string): boolean {
  return activeHref === href || activeHref.startsWith(`${href}/`);
}

/** Whether an item lights its section heading: a disabled item only by exact equality. */
export function lightsHeading(activeHref: string, item: ActivityItem): boolean {
  const self = item.disabled ? activeHref === item.href : isActiveHref(activeHref, item.href);
  return self || (item.children ?? []).some((child) => lightsHeading(activeHref, child));
}
