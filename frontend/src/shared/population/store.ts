import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { kvStorage } from "../../host/kvStore.ts";
import { STORAGE_KEYS } from "../../host/storageKeys.ts";
import type {
  DatabaseProvider,
  GenerationRequest,
  JobProgress,
  LearnedProfile,
  PopulationFormat,
  Schema,
  SeedReport,
} from "./types.ts";

export interface GenerationHistoryEntry {
  id: string;
  count: number;
  format: PopulationFormat;
  /** The geographic focus, "" for national. */
  location: string;
  timestamp: string;
  jobId: string;
  schemaName?: string;
}

export const HISTORY_LIMIT = 20;

/** What the active job was started with: the export view and its history entry read it. */
export interface ActiveJobRequest {
  count: number;
  format: PopulationFormat;
  /** "" or absent for national. */
  geographicFocus?: string;
}

/** The count and format a generation form on screen shows. */
export type ShownGeneration = Pick<GenerationRequest, "count" | "format">;

export interface CorvaneState {
  connected: boolean;
  connectionString: string;
  provider: DatabaseProvider;
  schema: Schema | null;
  activeSchemaName: string | null;
  selectedTable: string | null;
  profiles: LearnedProfile[];
  selectedProfile: string | null;
  activeJobId: string | null;
  /** Null when not known (a job set by its identifier only). */
  activeJobRequest: ActiveJobRequest | null;
  jobProgress: JobProgress | null;
  generationConfig: GenerationRequest;
  /** Set by a form with choices of its own; null while the shared configuration is shown. */
  shownGeneration: ShownGeneration | null;
  generationHistory: GenerationHistoryEntry[];
  lastSeedResult: SeedReport | null;

  setConnected: (connected: boolean) => void;
  setConnection: (connectionString: string, provider: DatabaseProvider) => void;
  setSchema: (schema: Schema | null) => void;
  setActiveSchemaName: (name: string | null) => void;
  setSelectedTable: (table: string | null) => void;
  setProfiles: (profiles: LearnedProfile[]) => void;
  setSelectedProfile: (profile: string | null) => void;
  /** Sets the job without what it was started with; another job (or none) drops the progress. */
  setActiveJobId: (jobId: string | null) => void;
  /** Sets the job with what it was started with; clears the last job's progress. */
  setActiveJob: (jobId: string, request: ActiveJobRequest) => void;
  setJobProgress: (progress: JobProgress | null) => void;
  updateGenerationConfig: (changes: Partial<GenerationRequest>) => void;
  setShownGeneration: (shown: ShownGeneration | null) => void;
  addToHistory: (entry: GenerationHistoryEntry) => void;
  setLastSeedResult: (result: SeedReport | null) => void;
}

/** What survives a reload; the connection string never does. */
export type PersistedCorvaneState = Pick<
  CorvaneState,
  "generationHistory" | "activeJobId" | "activeJobRequest"
>;

export const useCorvaneStore = create<CorvaneState>()(
  persist(
    (set) => ({
      connected: false,
      connectionString: "",
      provider: "postgres",
      schema: null,
      activeSchemaName: null,
      selectedTable: null,
      profiles: [],
      selectedProfile: null,
      activeJobId: null,
      activeJobRequest: null,
      jobProgress: null,
      generationConfig: { count: 100, format: "sql" },
      shownGeneration: null,
      generationHistory: [],
      lastSeedResult: null,

      setConnected: (connected) => set({ connected }),
      setConnection: (connectionString, provider) => set({ connectionString, provider }),
      setSchema: (schema) => set({ schema }),
      setActiveSchemaName: (activeSchemaName) => set({ activeSchemaName }),
      setSelectedTable: (selectedTable) => set({ selectedTable }),
      setProfiles: (profiles) => set({ profiles }),
      setSelectedProfile: (selectedProfile) => set({ selectedProfile }),
      setActiveJobId: (activeJobId) =>
        set((s) => ({
          activeJobId,
          activeJobRequest: null,
          // The progress belongs to the active job.
          jobProgress: activeJobId === s.activeJobId ? s.jobProgress : null,
        })),
      setActiveJob: (activeJobId, request) =>
        set({ activeJobId, activeJobRequest: { ...request }, jobProgress: null }),
      setJobProgress: (jobProgress) => set({ jobProgress }),
      updateGenerationConfig: (changes) =>
        set((s) => ({ generationConfig: { ...s.generationConfig, ...changes } })),
      setShownGeneration: (shownGeneration) => set({ shownGeneration }),
      addToHistory: (entry) =>
        set((s) => ({
          generationHistory: [entry, ...s.generationHistory].slice(0, HISTORY_LIMIT),
        })),
      setLastSeedResult: (lastSeedResult) => set({ lastSeedResult }),
    }),
    {
      name: STORAGE_KEYS.generationHistory,
      version: 1,
      storage: createJSONStorage(() => kvStorage),
      partialize: (s): PersistedCorvaneState => ({
        generationHistory: s.generationHistory,
        activeJobId: s.activeJobId,
        activeJobRequest: s.activeJobRequest,
      }),
    },
  ),
);
