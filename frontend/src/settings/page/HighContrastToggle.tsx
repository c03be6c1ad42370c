import { useEffect, useState } from "react";
import { Toggle } from "../../kit/Toggle.tsx";
import { cn } from "../../kit/cn.ts";
import { getHighContrast, setHighContrast } from "../../shared/highContrast.ts";

export interface HighContrastToggleProps {
  className?: string;
}

export function HighContrastToggle({ className }: HighContrastToggleProps) {
  const [on, setOn] = useState(false);

  useEffect(() => {
    setOn(getHighContrast());
  }, []);

  const change = (next: boolean) => {
    setOn(next);
    setHighContrast(next);
  };

  return (
    <div className={cn("flex flex-col gap-1", className)}>
      <Toggle label="High contrast" checked={on} onCheckedChange={change} />
      <p className="text-desktop-xs text-text-secondary">
        Lifts secondary text and borders for low-vision use. Applies across the app and persists
        between sessions.
      </p>
    </div>
  );
}
