import { useCallback, useMemo, useState } from "react";
import type { ReactNode } from "react";
import { ToastContext } from "./ToastContext";
import { ToastViewport } from "./ToastViewport";
import {
  TOAST_DEFAULT_DURATION_MS,
  TOAST_MAX_SHOWN,
  type ToastApi,
  type ToastItem,
  type ToastOptions,
  type ToastVariant,
} from "./types";

let toastCounter = 0;

function nextToastId(): string {
  toastCounter += 1;
  return `toast-${toastCounter}`;
}

/** Holds the page's toasts and shows them at the top right, newest last. */
export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ToastItem[]>([]);

  const dismiss = useCallback((id: string) => {
    setToasts((current) => current.filter((toast) => toast.id !== id));
  }, []);

  const api = useMemo<ToastApi>(() => {
    const show =
      (variant: ToastVariant) =>
      (title: string, options: ToastOptions = {}): string => {
        const toast: ToastItem = {
          id: nextToastId(),
          variant,
          title,
          description: options.description,
          action: options.action,
          duration: options.duration ?? TOAST_DEFAULT_DURATION_MS,
        };
        setToasts((current) => [...current, toast].slice(-TOAST_MAX_SHOWN));
        return toast.id;
      };
    return {
      success: show("success"),
      error: show("error"),
      warning: show("warning"),
      info: show("info"),
      dismiss,
    };
  }, [dismiss]);

  return (
    <ToastContext.Provider value={api}>
      {children}
      <ToastViewport toasts={toasts} onDismiss={dismiss} />
    </ToastContext.Provider>
  );
}
