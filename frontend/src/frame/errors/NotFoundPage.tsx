import { Compass } from "lucide-react";
import { Link } from "react-router";
import { PATHS } from "../../shared/paths.ts";
import { cn } from "../../kit/cn.ts";
import { CONTROL_FOCUS } from "../../kit/fields.ts";

// The kit's primary button, drawn on a link.
const PRIMARY_LINK = cn(
  "mt-2 inline-flex h-10 items-center justify-center gap-2 whitespace-nowrap px-4",
  "rounded-data text-desktop-sm font-medium",
  "border border-accent-current/30 bg-shell-accent-current",
  "text-text-inverse shadow-console-sm",
  "transition-[filter,box-shadow] duration-fast ease-default",
  "hover:brightness-110 hover:shadow-console-md active:brightness-90",
  CONTROL_FOCUS,
);

/** What the router shows for a route it does not know. */
export function NotFoundPage() {
  return (
    <div
      className={cn(
        "flex min-h-[60vh] flex-col items-center justify-center gap-desktop-sm px-8 py-10",
        "text-center",
      )}
    >
      <Compass size={32} strokeWidth={1.5} aria-hidden className="text-text-tertiary" />
      <p className="font-mono text-desktop-xs uppercase tracking-wider text-text-tertiary">404</p>
      <h1 className="text-desktop-xl font-semibold text-text-primary">Page not found</h1>
      <p className="max-w-[28rem] text-desktop-sm text-text-secondary">
        This page doesn’t exist or has moved.
      </p>
      <Link to={PATHS.home} className={PRIMARY_LINK}>
        Back to Home
      </Link>
    </div>
  );
}
