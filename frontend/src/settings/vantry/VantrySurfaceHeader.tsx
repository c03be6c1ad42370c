import { ArrowLeft, RefreshCw, Sparkles } from "lucide-react";
import { Link } from "react-router";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { CONTROL_FOCUS } from "../../kit/fields.ts";
import { Icon } from "../../kit/Icon.tsx";
import { BUSY_SPIN } from "../../kit/motion.ts";

export interface VantrySurfaceHeaderProps {
  loading: boolean;
  onRefresh: () => void;
  onReturnToVantry?: () => void;
  returnToVantryHref?: string;
  hostName?: string;
}

const BACK = cn(
  "inline-flex size-9 shrink-0 items-center justify-center rounded-data",
  "border border-border-default text-text-secondary hover:bg-surface-overlay",
  "hover:text-text-primary",
  CONTROL_FOCUS,
);
const RETURN = "Return to Vantry";

function BackControl({ href, onReturn }: { href?: string; onReturn?: () => void }) {
  const arrow = <Icon icon={ArrowLeft} />;
  if (href !== undefined) {
    return (
      <Link to={href} aria-label={RETURN} title={RETURN} className={BACK}>
        {arrow}
      </Link>
    );
  }
  if (onReturn !== undefined) {
    return (
      <button type="button" aria-label={RETURN} title={RETURN} className={BACK} onClick={onReturn}>
        {arrow}
      </button>
    );
  }
  return (
    <span className={cn(BACK, "text-shell-accent-current hover:bg-transparent")}>
      <Icon icon={Sparkles} />
    </span>
  );
}

/** The surface's title row: the way back, the host, what the surface is, and "Refresh". */
export function VantrySurfaceHeader({
  loading,
  onRefresh,
  onReturnToVantry,
  returnToVantryHref,
  hostName,
}: VantrySurfaceHeaderProps) {
  return (
    <header className="flex min-w-0 items-start gap-3">
      <BackControl href={returnToVantryHref} onReturn={onReturnToVantry} />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex min-w-0 flex-wrap items-center gap-2">
          <h2 className="ah-text-title text-text-primary">Vantry settings</h2>
          {hostName !== undefined && (
            <span
              title={hostName}
              className={cn(
                "max-w-full truncate rounded-[4px] bg-text-tertiary/15 px-1.5 py-0.5",
                "text-desktop-xs text-text-secondary",
              )}
            >
              {hostName}
            </span>
          )}
        </div>
        <p className="text-desktop-sm text-text-secondary">
          One effective configuration for inference, data boundaries, and approval behavior on this
          device.
        </p>
        {onReturnToVantry !== undefined && (
          <p className="text-desktop-xs text-text-tertiary">Press Esc to return to Vantry.</p>
        )}
      </div>
      <Button
        variant="secondary"
        size="sm"
        disabled={loading}
        onClick={onRefresh}
        leftIcon={<RefreshCw className={cn(loading && BUSY_SPIN)} aria-hidden="true" />}
      >
        Refresh
      </Button>
    </header>
  );
}
