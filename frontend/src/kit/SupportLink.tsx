import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";

/** Where problem reports go. */
export const SUPPORT_ADDRESS = "support@aldremhq.com";

/** "mailto:" the support address, with the URL-encoded subject when one is given. */
export function supportHref(subject?: string): string {
  const base = `mailto:${SUPPORT_ADDRESS}`;
  return subject ? `${base}?subject=${encodeURIComponent(subject)}` : base;
}

export interface SupportLinkProps extends Omit<ComponentPropsWithRef<"a">, "href" | "children"> {
  subject?: string;
  className?: string;
}

export function SupportLink({ subject, className, ...rest }: SupportLinkProps) {
  return (
    <a
      {...rest}
      href={supportHref(subject)}
      className={cn(
        "text-desktop-xs text-accent-current/76",
        "hover:text-shell-accent-current",
        "focus:text-shell-accent-current",
        "focus:underline active:underline",
        className,
      )}
    >
      Report a problem
    </a>
  );
}
