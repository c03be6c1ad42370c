import { Minus, Square, X } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";

import { cn } from "../../kit/cn";
import { getShellGlobal, getShellInternals } from "../../host/shellGlobals";
import { IconButton } from "../IconButton";
import { requestWindowClose } from "./closeGuard";
import { runWindowOperation, type WindowOperation } from "./currentWindow";

const APPLE = /mac|iphone|ipad|ipod/i;

type NavigatorWithData = Navigator & { userAgentData?: { platform?: string } };

/** Whether the browser reports an Apple platform, where the system draws the window buttons. */
export function reportsApplePlatform(): boolean {
  if (typeof navigator === "undefined") return false;
  const reported = [navigator.platform, (navigator as NavigatorWithData).userAgentData?.platform];
  return reported.some((platform) => typeof platform === "string" && APPLE.test(platform));
}

function shouldShow(forceShow: boolean): boolean {
  if (forceShow) return true;
  if (reportsApplePlatform()) return false;
  return getShellGlobal() !== undefined || getShellInternals() !== undefined;
}

interface Control {
  operation: WindowOperation;
  label: string;
  testId: string;
  icon: ReactNode;
}

const GLYPH = { strokeWidth: 1.5, "aria-hidden": true } as const;

const CONTROLS: Control[] = [
  {
    operation: "minimize",
    label: "Minimize",
    testId: "window-control-minimize",
    icon: <Minus size={16} {...GLYPH} />,
  },
  {
    operation: "toggleMaximize",
    label: "Maximize",
    testId: "window-control-maximize",
    icon: <Square size={13} {...GLYPH} />,
  },
  {
    operation: "close",
    label: "Close",
    testId: "window-control-close",
    icon: <X size={16} {...GLYPH} />,
  },
];

export interface WindowControlsProps {
  forceShow?: boolean;
  className?: string;
}

/** Minimize, maximize and close for the undecorated window; shown only where they can work. */
export function WindowControls({ forceShow = false, className }: WindowControlsProps) {
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    setVisible(shouldShow(forceShow));
  }, [forceShow]);

  if (!visible) return null;
  return (
    <div
      role="group"
      aria-label="Window controls"
      data-testid="window-controls"
      data-shell-drag-region="false"
      className={cn("flex shrink-0 items-center", className)}
    >
      {CONTROLS.map((control) => (
        <IconButton
          key={control.operation}
          label={control.label}
          tooltip={{ placement: "bottom" }}
          data-testid={control.testId}
          onClick={() =>
            control.operation === "close"
              ? void requestWindowClose()
              : runWindowOperation(control.operation)
          }
          className={cn(
            "inline-flex size-10 items-center justify-center text-text-secondary",
            "focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-inset",
            "focus-visible:ring-shell-accent-current",
            control.operation === "close"
              ? "hover:bg-status-error hover:text-white active:brightness-90"
              : "hover:bg-surface-overlay hover:text-text-primary",
          )}
        >
          {control.icon}
        </IconButton>
      ))}
    </div>
  );
}
