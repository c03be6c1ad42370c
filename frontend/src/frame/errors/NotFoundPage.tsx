import { Compass } from "lucide-react";
import { cn } from "../../kit/cn.ts";
import { HomeLink } from "./HomeLink.tsx";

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
      <HomeLink />
    </div>
  );
}
