import type { UseBoundStore, StoreApi } from "zustand";
import type {
  AiClients,
  AiContext,
  AiThread,
  HistoryPolicy,
  SeedTarget,
  VantryPosture,
} from "../types.ts";

// The thread store's state, actions and the options it is built from.

/** The part of a local storage the store uses. */
export type AiStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export type GovernedExecution = "attached" | "background";

export interface AiStoreOptions {
  product: string;
  clients: AiClients;
  storageNamespace: string;
  onCreateThread: () => void;
  onGovernedRunCompleted: (run: { execution: GovernedExecution }) => unknown;
  /** Local storage by default. */
  storage?: AiStorage | null;
  /** Milliseconds since the epoch; Date.now by default. */
  now?: () => number;
  /** A number in [0, 1); Math.random by default. */
  random?: () => number;
}

export interface AgentOptions {
  approvedPlan?: string[];
  seedTarget?: SeedTarget;
}

/** The background run followed in this page's life. */
export interface BackgroundRun {
  runId: string;
  threadId: string;
  messageId: string;
}

/** The stored form of an open background run. */
export interface BackgroundRecord extends BackgroundRun {
  approvedPlan?: string[];
}

export interface BackgroundNotice {
  runId: string;
  threadId: string;
  status: string;
}

export interface HistoryExport {
  exportVersion: 1;
  exportedAt: string;
  product: string;
  scope: "device-product";
  phiWarning: string;
  policy: HistoryPolicy;
  threads: AiThread[];
}

export interface AiStoreData {
  threads: Record<string, AiThread>;
  activeThreadId: string;
  streaming: boolean;
  lastError: string | null;
  planning: boolean;
  planPreview: string;
  pendingPlan: string[] | null;
  historyPolicy: HistoryPolicy;
  backgroundRun: BackgroundRun | null;
  backgroundNotice: BackgroundNotice | null;
}

export interface AiStoreActions {
  submit: (text: string, context: AiContext) => Promise<void>;
  submitPlan: (prompt: string, context: AiContext) => Promise<string[] | null>;
  clearPlan: () => void;
  submitAgent: (prompt: string, context: AiContext, options?: AgentOptions) => Promise<void>;
  submitAgentBackground: (
    prompt: string,
    context: AiContext,
    options?: AgentOptions,
  ) => Promise<void>;
  resumeBackgroundRun: () => Promise<void>;
  dismissBackgroundNotice: () => void;
  createThread: () => string;
  switchThread: (threadId: string) => void;
  archiveThread: (threadId: string) => void;
  unarchiveThread: (threadId: string) => void;
  setMode: (mode: VantryPosture) => void;
  getActiveThread: () => AiThread;
  clearCurrent: () => void;
  setHistoryPolicy: (policy: HistoryPolicy) => void;
  clearAllHistory: () => boolean;
  exportHistory: () => HistoryExport;
}

export type AiStoreState = AiStoreData & AiStoreActions;

export type AiStore = UseBoundStore<StoreApi<AiStoreState>>;
