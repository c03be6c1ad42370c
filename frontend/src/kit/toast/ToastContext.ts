import { createContext, useContext } from "react";
import type { ToastApi } from "./types";

export const ToastContext = createContext<ToastApi | null>(null);

/** The toast operations; throws outside a `ToastProvider`. */
export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast must be used within ToastProvider");
  return api;
}

/** The toast operations, or null outside a `ToastProvider`. */
export function useToastOptional(): ToastApi | null {
  return useContext(ToastContext);
}
