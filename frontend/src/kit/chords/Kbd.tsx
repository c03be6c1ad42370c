import { useEffect, useState } from "react";
import { cn } from "../cn";
import { formatShortcutForPlatform } from "./format";

export interface KbdProps {
  /** Chord text such as "mod+shift+c". */
  chord: string;
  className?: string;
}

/** A key cap for a chord, formatted for the platform once mounted. */
export function Kbd({ chord, className }: KbdProps) {
  const [mounted, setMounted] = useState(false);
  useEffect(() => {
    setMounted(true);
  }, []);

  return (
    <kbd
      className={cn(
        "inline-flex items-center whitespace-nowrap rounded-[4px] border",
        "border-shell-border bg-surface-overlay/60",
        "px-1.5 py-0.5 font-mono text-desktop-xs",
        "tracking-wider text-text-secondary",
        className,
      )}
    >
      {mounted ? formatShortcutForPlatform(chord) : chord}
    </kbd>
  );
}
