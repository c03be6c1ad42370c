// The population endpoints of the Bridge, one function each. Every function answers the Bridge's
// envelope whatever the HTTP status, its data read through the call's record (schemas.ts); an
// answer that is not the record is a MALFORMED_RESPONSE naming the field at fault. It never
// throws.
import type { BridgeRequest } from "../bridge/client.ts";
import { MALFORMED_RESPONSE, NETWORK_ERROR, type BridgeResult } from "../bridge/envelope.ts";
import { BRIDGE_LIMITS } from "../bridge/limits.ts";
import { bridgeClient } from "../bridge/pageClient.ts";
import { readAnalyticsAnswer } from "./analytics/readAnalytics.ts";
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
} from "../shared/population/types.ts";
import { downloadPath, isShapeMismatch, populationReading } from "./bridgeAnswer.ts";
import * as records from "./schemas.ts";
import type { z } from "../kit/zod.ts";

export type { BridgeResult };

export const NETWORK_ERROR_TEXT = "Cannot reach Corvane API";

/** Time limits of the calls, in milliseconds; a call that passes its limit fails. */
export const CALL_LIMITS = BRIDGE_LIMITS.population;

export interface CallOptions {
  /** The call's time limit in milliseconds; `CALL_LIMITS.ordinary` when unset. */
  timeoutMs?: number;
}

const networkError: BridgeResult<never> = {
  success: false,
  error: { code: NETWORK_ERROR, message: NETWORK_ERROR_TEXT },
};

/**
 * Whether the answer was no JSON object (an empty body, an HTML page, `null`, a list). Views show
 * their own "Cannot reach Bridge API" text for it, as for a call that failed. An object of the
 * wrong shape is not counted: its message says which field is at fault.
 */
export function isMalformedAnswer(result: BridgeResult<unknown>): boolean {
  return result.error?.code === MALFORMED_RESPONSE && !isShapeMismatch(result);
}

/** The object without its unset (undefined or null) keys. */
function withoutUnset(body: object): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(body).filter(([, value]) => value !== undefined && value !== null),
  );
}

type Method = NonNullable<BridgeRequest["method"]>;

/** Reads a body's text; throws when it is not JSON. */
type BodyReader = (text: string) => unknown;

/** The check of a call's data: a schema whose reading is the record the caller gets. */
type Payload<T> = z.ZodMiniType<T>;

function request<T>(
  method: Method,
  path: string,
  payload: Payload<T>,
  body?: object,
  options: CallOptions & { read?: BodyReader } = {},
): Promise<BridgeResult<T>> {
  return bridgeClient.call<T>(
    {
      method,
      path,
      body: body === undefined ? undefined : withoutUnset(body),
      limitMs: options.timeoutMs ?? CALL_LIMITS.ordinary,
    },
    populationReading<T>(() => networkError, options.read, payload),
  );
}

const segment = encodeURIComponent;
const LONG: CallOptions = { timeoutMs: CALL_LIMITS.long };

export const connect = (target: SeedTarget) =>
  request<Schema>(
    "POST",
    "/api/corvane/connect",
    records.schemaRecord,
    { provider: target.provider, connectionString: target.connectionString },
    LONG,
  );

export const getSchema = () => request<Schema>("GET", "/api/corvane/schema", records.schemaRecord);

export const listLibrary = () =>
  request<LibrarySchema[]>("GET", "/api/corvane/library", records.libraryList);

export const useLibrarySchema = (name: string) =>
  request<Schema>("POST", `/api/corvane/library/${segment(name)}/use`, records.schemaRecord, {});

export const uploadDdl = (ddl: string, provider: DatabaseProvider = "postgres") =>
  request<DdlUploadResult>(
    "POST",
    "/api/corvane/schema/upload",
    records.ddlUploadResult,
    { ddl, provider },
    LONG,
  );

export const startLearning = (learn: LearnRequest) =>
  request<unknown>(
    "POST",
    "/api/corvane/learn",
    records.anyData,
    { sampleSize: learn.sampleSize },
    LONG,
  );

export const getProfiles = () =>
  request<LearnedProfile[]>("GET", "/api/corvane/profiles", records.profileList);

export const startGeneration = (generation: GenerationRequest) =>
  request<GenerationStarted>(
    "POST",
    "/api/corvane/generate",
    records.generationStarted,
    generation,
  );

const jobProgress: Payload<JobProgress> = records.jobProgress;

export const getProgress = (jobId: string) =>
  request<JobProgress>("GET", `/api/corvane/generate/${jobId}`, jobProgress);

const populationFiles: Payload<PopulationFiles> = records.populationFiles;

export const downloadPopulation = (
  jobId: string,
  format: string,
  options: CallOptions = { timeoutMs: CALL_LIMITS.bulk },
) =>
  request<PopulationFiles>("GET", downloadPath(jobId, format), populationFiles, undefined, options);

export const getAnalytics = (jobId: string) =>
  request<PopulationAnalytics>(
    "GET",
    `/api/corvane/generate/${jobId}/analytics`,
    records.populationAnalytics,
    undefined,
    { read: readAnalyticsAnswer },
  );

export const saveConfig = (config: PopulationConfig) =>
  request<unknown>("POST", "/api/corvane/config", records.anyData, config);

export const listConfigs = () =>
  request<PopulationConfig[]>("GET", "/api/corvane/config", records.configList);

export const getConfig = (name: string) =>
  request<PopulationConfig>(
    "GET",
    `/api/corvane/config/${segment(name)}`,
    records.populationConfig,
  );

export const exportConfigRecipe = (config: PopulationConfig, title: string) =>
  request<RecipeExport>("POST", "/api/recipe/export", records.recipeExport, {
    corvanePopulationConfig: config,
    title,
  });

export const dryRun = (target: SeedTarget) =>
  request<SeedReport>("POST", "/api/corvane/seed/dry-run", records.seedReport, target, LONG);

export const seed = (target: SeedTarget) =>
  request<SeedReport>("POST", "/api/corvane/seed", records.seedReport, target, {
    timeoutMs: CALL_LIMITS.bulk,
  });

export const cleanup = (connectionString: string, provider: DatabaseProvider) =>
  request<unknown>(
    "DELETE",
    `/api/corvane/seed/cleanup?${new URLSearchParams({ connectionString, provider }).toString()}`,
    records.anyData,
    undefined,
    LONG,
  );
