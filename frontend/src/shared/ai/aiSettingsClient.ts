import { invalidateBridgeBase, resolveBridgeBase } from "../../bridge/base.ts";
import { createBridgeClient, type BridgeMethod } from "../../bridge/client.ts";
import {
  createBridgeEnvelope,
  envelopeReading,
  MALFORMED_REASONS,
  type BridgeResult,
  type PayloadSchema,
} from "../../bridge/envelope.ts";
import { BRIDGE_LIMITS } from "../../bridge/limits.ts";
import type { CapabilityCheckRequest } from "./preflights.ts";
import { vantryTopologyVerdictSchema, type VantryTopologyVerdict } from "./topologyVerdict.ts";
import { effectiveSettingsSchema, type EffectiveSettings } from "./effectiveSettings.ts";

export type AutonomyLevel = "advisory" | "read-only" | "approved-writes";

/** The body of a provider change; the settings hook adds the revision. */
export interface ProviderConfiguration {
  provider: string;
  apiKey?: string;
  model?: string;
  endpoint?: string;
  locus?: "in-network" | "cloud";
  deployment?: string;
  expectedRevision?: string;
}

export interface OperationsSettings {
  maxSteps: number;
  maxWallClockSeconds: number;
  maxConcurrentBackground: number;
  retentionDays: number;
  maxThreads: number;
}

export interface HostedInferenceSettings {
  model: string;
  workspaceId: string;
  workspaceAdminAuthorized: boolean;
}

export interface AISettingsClientOptions {
  resolveBridgeBase: () => Promise<string>;
  fetchImpl?: typeof fetch;
}

type Answer<T = unknown> = Promise<BridgeResult<T>>;

export interface AISettingsClient {
  getEffective: () => Answer<EffectiveSettings>;
  evaluateTopology: (request: CapabilityCheckRequest) => Answer<VantryTopologyVerdict>;
  configureProvider: (configuration: ProviderConfiguration) => Answer;
  removeCredential: (providerId: string, revision: string) => Answer;
  testConnection: (providerId: string) => Answer;
  testCapability: (providerId: string, revision: string) => Answer;
  revealTarget: (providerId: string) => Answer<{ endpoint?: unknown }>;
  setAutonomy: (level: AutonomyLevel, revision: string) => Answer;
  setCapabilityOverride: (enabled: boolean, revision: string) => Answer;
  setOperations: (operations: OperationsSettings, revision: string) => Answer<EffectiveSettings>;
  configureHostedInference: (
    hosted: HostedInferenceSettings,
    revision: string,
  ) => Answer<EffectiveSettings>;
  stopAllRuns: () => Answer<{ stoppedRuns?: unknown }>;
  exportSupportBundle: () => Answer;
}

const providerPath = (id: string) => `/api/ai/config/providers/${encodeURIComponent(id)}`;

/** The Bridge's AI settings calls. None throws: every failure is a failed result. */
export function createAISettingsClient(options: AISettingsClientOptions): AISettingsClient {
  const envelope = createBridgeEnvelope();
  const bridge = createBridgeClient({
    // One trailing "/" is cut from the base.
    resolveBase: async () => (await options.resolveBridgeBase()).replace(/\/$/, ""),
    onRefused: invalidateBridgeBase,
    ...(options.fetchImpl !== undefined && { fetchImpl: options.fetchImpl }),
  });

  const call = <T>(method: BridgeMethod, path: string, body?: unknown, schema?: PayloadSchema) =>
    bridge.call<T>(
      { method, path, body, limitMs: BRIDGE_LIMITS.settings },
      envelopeReading<T>(envelope, MALFORMED_REASONS.httpBodyNotJson, schema),
    );

  return {
    getEffective: () =>
      call("GET", "/api/ai/settings/effective", undefined, effectiveSettingsSchema),
    evaluateTopology: (request) =>
      call("POST", "/api/ai/topology/verdict", request, vantryTopologyVerdictSchema),
    configureProvider: (configuration) => call("PUT", "/api/ai/config", configuration),
    removeCredential: (id, revision) =>
      call(
        "DELETE",
        `${providerPath(id)}/credential?expectedRevision=${encodeURIComponent(revision)}`,
      ),
    testConnection: (id) => call("POST", `${providerPath(id)}/test-connection`),
    testCapability: (id, revision) =>
      call("POST", "/api/ai/config/probe", { provider: id, expectedRevision: revision }),
    revealTarget: (id) =>
      call("POST", `${providerPath(id)}/target/reveal`, { acknowledgePrivateTarget: true }),
    setAutonomy: (level, revision) =>
      call("PUT", "/api/ai/config/autonomy", { maxAutonomy: level, expectedRevision: revision }),
    setCapabilityOverride: (enabled, revision) =>
      call("PUT", "/api/ai/config/agent-override", { enabled, expectedRevision: revision }),
    setOperations: (operations, revision) =>
      call(
        "PUT",
        "/api/ai/config/operations",
        { ...operations, expectedRevision: revision },
        effectiveSettingsSchema,
      ),
    configureHostedInference: (hosted, revision) =>
      call(
        "PUT",
        "/api/ai/settings/hosted-inference",
        { ...hosted, expectedRevision: revision },
        effectiveSettingsSchema,
      ),
    stopAllRuns: () => call("POST", "/api/ai/agent-runs/stop-all"),
    exportSupportBundle: () => call("POST", "/api/ai/settings/support-bundle"),
  };
}

/** The page's one settings client. */
export const aiSettingsClient = createAISettingsClient({ resolveBridgeBase });
