import { CircleCheck, CircleX, Info, TriangleAlert, X, type LucideIcon } from "lucide-react";
import { useEffect } from "react";
import { cn } from "../cn";
import type { ToastItem, ToastVariant } from "./types";

const VARIANT_LOOK: Record<ToastVariant, { icon: LucideIcon; colour: string }> = {
  success: { icon: CircleCheck, colour: "text-status-success" },
  error: { icon: CircleX, colour: "text-status-error" },
  warning: { icon: TriangleAlert, colour: "text-status-warning" },
  info: { icon: Info, colour: "text-status-info" },
};

function ToastCard({ toast, onDismiss }: { toast: ToastItem; onDismiss: (id: string) => void }) {
  const { id, duration } = toast;
  useEffect(() => {
    if (!(duration > 0)) return undefined;
    const timer = window.setTimeout(() => onDismiss(id), duration);
    return () => window.clearTimeout(timer);
  }, [id, duration, onDismiss]);

  const look = VARIANT_LOOK[toast.variant];
  const VariantIcon = look.icon;
  return (
    <div
      role={toast.variant === "error" ? "alert" : "status"}
      data-toast-id={id}
      data-variant={toast.variant}
      className={cn(
        "pointer-events-auto flex w-[22rem] max-w-full items-start gap-3 p-3",
        "rounded-surface border border-border-default",
        "bg-surface-overlay shadow-console-lg",
      )}
    >
      <VariantIcon
        size={16}
        strokeWidth={1.75}
        aria-hidden="true"
        className={cn("mt-0.5 shrink-0", look.colour)}
      />
      <div className="min-w-0 flex-1">
        <p className="text-desktop-sm font-medium text-text-primary">{toast.title}</p>
        {toast.description ? (
          <p className="mt-0.5 break-words text-desktop-xs text-text-secondary">
            {toast.description}
          </p>
        ) : null}
        {toast.action ? (
          <button
            type="button"
            onClick={toast.action.onClick}
            className={cn(
              "mt-2 rounded-data text-desktop-xs font-medium",
              "text-shell-accent-current hover:underline",
            )}
          >
            {toast.action.label}
          </button>
        ) : null}
      </div>
      <button
        type="button"
        aria-label="Dismiss notification"
        onClick={() => onDismiss(id)}
        className={cn("shrink-0 rounded-[4px] p-0.5 text-text-tertiary", "hover:text-text-primary")}
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}

/** The stack of toasts at the top right of the page. */
export function ToastViewport({
  toasts,
  onDismiss,
  className,
}: {
  toasts: readonly ToastItem[];
  onDismiss: (id: string) => void;
  className?: string;
}) {
  return (
    <div
      className={cn(
        "pointer-events-none fixed top-4 right-4 z-toast flex flex-col items-end gap-2",
        className,
      )}
    >
      {toasts.map((toast) => (
        <ToastCard key={toast.id} toast={toast} onDismiss={onDismiss} />
      ))}
    </div>
  );
}
