// Types of the two objects the desktop host injects before any page script runs. Every member is
// optional: in a plain browser neither object exists, and code must cope with any part missing.

export type ShellArgs = Record<string, unknown>;
export type ShellInvokeFn = (command: string, args?: ShellArgs) => Promise<unknown>;

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type ShellEventHandler<T = unknown> = (event: ShellEvent<T>) => void;
export type ShellUnlisten = () => void;

export interface ShellCoreApi {
  invoke?: ShellInvokeFn;
}

export interface ShellEventApi {
  listen?: <T = unknown>(event: string, handler: ShellEventHandler<T>) => Promise<ShellUnlisten>;
  once?: <T = unknown>(event: string, handler: ShellEventHandler<T>) => Promise<ShellUnlisten>;
  unlisten?: (event: string, id: number) => Promise<unknown>;
  emit?: (event: string, payload?: unknown) => Promise<unknown>;
  emitTo?: (target: string, event: string, payload?: unknown) => Promise<unknown>;
}

export interface ShellWindowHandle {
  label?: string;
  minimize?: () => Promise<unknown>;
  toggleMaximize?: () => Promise<unknown>;
  close?: () => Promise<unknown>;
  setFocus?: () => Promise<unknown>;
  startDragging?: () => Promise<unknown>;
  isMaximized?: () => Promise<boolean>;
  isMinimized?: () => Promise<boolean>;
  isFullscreen?: () => Promise<boolean>;
  isFocused?: () => Promise<boolean>;
  isDecorated?: () => Promise<boolean>;
  isResizable?: () => Promise<boolean>;
  isVisible?: () => Promise<boolean>;
  isClosable?: () => Promise<boolean>;
  isMaximizable?: () => Promise<boolean>;
  isMinimizable?: () => Promise<boolean>;
  isEnabled?: () => Promise<boolean>;
  isAlwaysOnTop?: () => Promise<boolean>;
  title?: () => Promise<string>;
  theme?: () => Promise<unknown>;
  scaleFactor?: () => Promise<number>;
  innerSize?: () => Promise<unknown>;
  outerSize?: () => Promise<unknown>;
  innerPosition?: () => Promise<unknown>;
  outerPosition?: () => Promise<unknown>;
  currentMonitor?: () => Promise<unknown>;
  primaryMonitor?: () => Promise<unknown>;
  availableMonitors?: () => Promise<unknown>;
  cursorPosition?: () => Promise<unknown>;
  listen?: <T = unknown>(event: string, handler: ShellEventHandler<T>) => Promise<ShellUnlisten>;
  emit?: (event: string, payload?: unknown) => Promise<unknown>;
}

export interface ShellWindowApi {
  getCurrentWindow?: () => ShellWindowHandle;
  getAllWindows?: () => Promise<ShellWindowHandle[]>;
}

export interface ShellWebview {
  label?: string;
  position?: () => Promise<unknown>;
  size?: () => Promise<unknown>;
}

export interface ShellWebviewApi {
  getCurrentWebview?: () => ShellWebview;
  getAllWebviews?: () => Promise<unknown>;
}

export interface ShellAppApi {
  getName?: () => Promise<string>;
  getVersion?: () => Promise<string>;
  getIdentifier?: () => Promise<string>;
  getShellVersion?: () => Promise<string>;
}

export interface ShellDeepLinkApi {
  getCurrent?: () => Promise<string[] | null>;
  onOpenUrl?: (handler: (urls: string[]) => void) => Promise<ShellUnlisten>;
}

export interface ShellDialogApi {
  message?: (message: string, options?: string | Record<string, unknown>) => Promise<unknown>;
  open?: (options?: Record<string, unknown>) => Promise<unknown>;
  save?: (options?: Record<string, unknown>) => Promise<unknown>;
}

export interface ShellNotificationApi {
  isPermissionGranted?: () => Promise<boolean>;
  requestPermission?: () => Promise<string>;
  sendNotification?: (options: string | Record<string, unknown>) => Promise<unknown>;
}

export interface ShellOsApi {
  arch?: () => Promise<string>;
  exeExtension?: () => Promise<string>;
  family?: () => Promise<string>;
  locale?: () => Promise<string | null>;
  type?: () => Promise<string>;
  platform?: () => Promise<string>;
  version?: () => Promise<string>;
}

/** A key-value store file opened through the shell's store plugin. */
export interface ShellStore {
  path?: string;
  set?: (key: string, value: unknown) => Promise<unknown>;
  get?: (key: string) => Promise<unknown>;
  has?: (key: string) => Promise<boolean>;
  delete?: (key: string) => Promise<unknown>;
  clear?: () => Promise<unknown>;
  reset?: () => Promise<unknown>;
  keys?: () => Promise<string[]>;
  values?: () => Promise<unknown[]>;
  entries?: () => Promise<[string, unknown][]>;
  length?: () => Promise<number>;
  reload?: () => Promise<unknown>;
  save?: () => Promise<unknown>;
}

export interface ShellStoreApi {
  load?: (path: string, options?: Record<string, unknown>) => Promise<ShellStore>;
  getStore?: (path: string) => Promise<ShellStore | null>;
}

export interface ShellWindowStateApi {
  saveWindowState?: (flags?: number) => Promise<unknown>;
  restoreStateCurrent?: (flags?: number) => Promise<unknown>;
}

/** `window.__SHELL__`. */
export interface ShellGlobal {
  core?: ShellCoreApi;
  event?: ShellEventApi;
  window?: ShellWindowApi;
  webviewWindow?: ShellWindowApi;
  webview?: ShellWebviewApi;
  app?: ShellAppApi;
  deepLink?: ShellDeepLinkApi;
  dialog?: ShellDialogApi;
  notification?: ShellNotificationApi;
  os?: ShellOsApi;
  store?: ShellStoreApi;
  windowState?: ShellWindowStateApi;
}

/** `window.__SHELL_INTERNALS__`. */
export interface ShellInternals {
  invoke?: ShellInvokeFn;
  dispatchEvent?: (event: string, payload: unknown) => void;
}

declare global {
  interface Window {
    __SHELL__?: ShellGlobal;
    __SHELL_INTERNALS__?: ShellInternals;
  }
}

/** The shell's global object, looked up anew on every call. */
export function getShellGlobal(): ShellGlobal | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__SHELL__ ?? undefined;
}

/** The shell's internal object, looked up anew on every call. */
export function getShellInternals(): ShellInternals | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__SHELL_INTERNALS__ ?? undefined;
}
