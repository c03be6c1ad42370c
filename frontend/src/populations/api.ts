// The population endpoints of the Bridge, one function each. Every function answers the Bridge's
// envelope as sent, whatever the HTTP status; it never throws.
import { invalidateBridgeBase, resolveBridgeBase } from "../bridge/base.ts";
import { MALFORMED_RESPONSE, NETWORK_ERROR, type BridgeResult } from "../bridge/envelope.ts";
import type {
  DatabaseProvider,
  DdlUploadResult,
  GenerationRequest,
  GenerationStarted,
  JobProgress,
  LearnRequest,
  LearnedProfile,
  LibrarySchema,
  PopulationAnalytics,
  PopulationConfig,
  PopulationFiles,
  RecipeExport,
  Schema,
  SeedReport,
  SeedTarget,
} from "./types.ts";

export type { BridgeResult };

export const NETWORK_ERROR_TEXT = "Cannot reach Corvane API";

const networkError: BridgeResult<never> = {
  success: false,
  error: { code: NETWORK_ERROR, message: NETWORK_ERROR_TEXT },
};

function malformed(status: number): BridgeResult<never> {
  return {
    success: false,
    error: { code: MALFORMED_RESPONSE, message: `Bridge answered HTTP ${status} without JSON` },
  };
}

/**
 * Whether the answer was not JSON at all (an empty body, an HTML page). Views show their own
 * "Cannot reach Bridge API" text for it, as for a call that failed.
 */
export function isMalformedAnswer(result: BridgeResult<unknown>): boolean {
  return result.error?.code === MALFORMED_RESPONSE;
}

/** The object without its unset (undefined or null) keys. */
function withoutUnset(body: object): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(body).filter(([, value]) => value !== undefined && value !== null),
  );
}

type Method = "GET" | "POST" | "DELETE";

async function request<T>(method: Method, path: string, body?: object): Promise<BridgeResult<T>> {
  let response: Response;
  try {
    const base = await resolveBridgeBase();
    const init: RequestInit = { method };
    if (body !== undefined) {
      init.headers = { "Content-Type": "application/json" };
      init.body = JSON.stringify(withoutUnset(body));
    }
    response = await fetch(base + path, init);
  } catch {
    invalidateBridgeBase();
    return networkError;
  }
  try {
    return JSON.parse(await response.text()) as BridgeResult<T>;
  } catch {
    return malformed(response.status);
  }
}

const segment = encodeURIComponent;

export const connect = (target: SeedTarget) =>
  request<Schema>("POST", "/api/corvane/connect", {
    provider: target.provider,
    connectionString: target.connectionString,
  });

export const getSchema = () => request<Schema>("GET", "/api/corvane/schema");

export const listLibrary = () => request<LibrarySchema[]>("GET", "/api/corvane/library");

export const useLibrarySchema = (name: string) =>
  request<Schema>("POST", `/api/corvane/library/${segment(name)}/use`, {});

export const uploadDdl = (ddl: string, provider: DatabaseProvider = "postgres") =>
  request<DdlUploadResult>("POST", "/api/corvane/schema/upload", { ddl, provider });

export const startLearning = (learn: LearnRequest) =>
  request<unknown>("POST", "/api/corvane/learn", { sampleSize: learn.sampleSize });

export const getProfiles = () => request<LearnedProfile[]>("GET", "/api/corvane/profiles");

export const startGeneration = (generation: GenerationRequest) =>
  request<GenerationStarted>("POST", "/api/corvane/generate", generation);

export const getProgress = (jobId: string) =>
  request<JobProgress>("GET", `/api/corvane/generate/${jobId}`);

export const downloadPopulation = (jobId: string, format: string) =>
  request<PopulationFiles>(
    "GET",
    `/api/corvane/generate/${jobId}/download?format=${encodeURIComponent(format)}`,
  );

export const getAnalytics = (jobId: string) =>
  request<PopulationAnalytics>("GET", `/api/corvane/generate/${jobId}/analytics`);

export const saveConfig = (config: PopulationConfig) =>
  request<unknown>("POST", "/api/corvane/config", config);

export const listConfigs = () => request<PopulationConfig[]>("GET", "/api/corvane/config");

export const getConfig = (name: string) =>
  request<PopulationConfig>("GET", `/api/corvane/config/${segment(name)}`);

export const exportConfigRecipe = (config: PopulationConfig, title: string) =>
  request<RecipeExport>("POST", "/api/recipe/export", { corvanePopulationConfig: config, title });

export const dryRun = (target: SeedTarget) =>
  request<SeedReport>("POST", "/api/corvane/seed/dry-run", target);

export const seed = (target: SeedTarget) =>
  request<SeedReport>("POST", "/api/corvane/seed", target);

export const cleanup = (connectionString: string, provider: DatabaseProvider) =>
  request<unknown>(
    "DELETE",
    `/api/corvane/seed/cleanup?${new URLSearchParams({ connectionString, provider }).toString()}`,
  );
