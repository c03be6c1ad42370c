export type ToastVariant = "success" | "error" | "warning" | "info";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

/** One toast notification. */
export interface ToastItem {
  /** "toast-" and a counter that counts up for the life of the page. */
  id: string;
  variant: ToastVariant;
  title: string;
  description?: string;
  action?: ToastAction;
  /** Milliseconds until the toast closes itself; 0 keeps it until dismissed. */
  duration: number;
}

/** The fields a caller may give beside the title. */
export interface ToastOptions {
  description?: string;
  action?: ToastAction;
  /** Milliseconds; 5000 when not given, 0 keeps the toast until dismissed. */
  duration?: number;
}

export type ShowToast = (title: string, options?: ToastOptions) => string;

export interface ToastApi {
  success: ShowToast;
  error: ShowToast;
  warning: ShowToast;
  info: ShowToast;
  dismiss: (id: string) => void;
}

export const TOAST_DEFAULT_DURATION_MS = 5000;
export const TOAST_MAX_SHOWN = 5;
