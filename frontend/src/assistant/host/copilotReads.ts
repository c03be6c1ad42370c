import { useCallback, useEffect, useState } from "react";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { isJsonObject, lenientObject } from "../../bridge/shape.ts";
import { z } from "../../kit/zod.ts";
import { readPlaybook } from "../guide/playbook.ts";
import { get } from "../transport/requests.ts";
import type { PlaybookCatalog } from "./postureSupport.ts";

// What the copilot reads once when it opens: the AI set-up, the playbook catalogue and whether a
// local model is pulled. A late answer after the copilot closed is dropped.

export interface AgentCapability {
  capable?: boolean;
  degraded?: boolean;
  reason?: string;
  probeRequired?: boolean;
}

export interface AgentMode {
  agentModeAvailable?: boolean;
  approvalLabel?: string;
  reason?: string;
  toolsAllowed?: boolean;
}

export interface AiSetup {
  agentCapability?: AgentCapability;
  agentMode?: AgentMode;
  /** The model of the active provider. */
  model?: string;
}

export interface CopilotReads {
  setup: AiSetup;
  /** Whether the AI set-up has answered, and how. */
  setupState: "loading" | "failed" | "ready";
  catalog: PlaybookCatalog;
  /** Whether a local model is known to be usable. */
  modelsAvailable: boolean;
}

type Get = (path: string) => Promise<BridgeResult<unknown>>;

export const AI_CONFIG_PATH = `/api/ai/config?product=${encodeURIComponent("Corvane")}`;
export const PLAYBOOKS_PATH = "/api/ai/playbooks?product=corvane";
export const MODELS_STATUS_PATH = "/api/ai/models/status";

type Fields = Record<string, unknown>;

const fields = (value: unknown): Fields | undefined => (isJsonObject(value) ? value : undefined);

// The fields of a part of the set-up that have the right type; the others are left out.
const capabilitySchema = lenientObject({
  capable: z.boolean(),
  degraded: z.boolean(),
  reason: z.string(),
  probeRequired: z.boolean(),
});
const modeSchema = lenientObject({
  agentModeAvailable: z.boolean(),
  approvalLabel: z.string(),
  reason: z.string(),
  toolsAllowed: z.boolean(),
});

export function readSetup(result: BridgeResult<unknown>): AiSetup {
  const data = result.success ? fields(result.data) : undefined;
  if (data === undefined) return {};
  const setup: AiSetup = {};
  if (isJsonObject(data.agentCapability)) {
    setup.agentCapability = capabilitySchema.parse(data.agentCapability);
  }
  if (isJsonObject(data.agentMode)) setup.agentMode = modeSchema.parse(data.agentMode);
  const active = data.activeProvider;
  const provider =
    typeof active === "string" ? fields(fields(data.providers)?.[active]) : undefined;
  if (typeof provider?.model === "string") setup.model = provider.model;
  return setup;
}

export function readCatalog(result: BridgeResult<unknown>): PlaybookCatalog {
  if (!result.success) return { state: "failed" };
  const list = fields(result.data)?.playbooks;
  const playbooks = Array.isArray(list) ? list.flatMap((entry) => readPlaybook(entry) ?? []) : [];
  return { state: "ready", playbooks };
}

export function readModelsAvailable(result: BridgeResult<unknown>): boolean {
  const data = result.success ? fields(result.data) : undefined;
  return (
    data?.ollamaAvailable === true && Array.isArray(data.pulledTags) && data.pulledTags.length > 0
  );
}

const failed = (): BridgeResult<unknown> => ({ success: false });

/** The three reads, started when the hook mounts; `rereadSetup` asks for the AI set-up again. */
export function useCopilotReads(read: Get = get): CopilotReads & { rereadSetup: () => void } {
  const [reads, setReads] = useState<CopilotReads>({
    setup: {},
    setupState: "loading",
    catalog: { state: "loading" },
    modelsAvailable: false,
  });
  const [setupRound, setSetupRound] = useState(0);
  // The set-up follows the approval ceiling, so it is read again when the settings change; an
  // answer to an earlier round is dropped.
  useEffect(() => {
    let current = true;
    void read(AI_CONFIG_PATH)
      .catch(failed)
      .then((result) => {
        if (!current) return;
        const setupState = result.success ? "ready" : "failed";
        setReads((now) => ({ ...now, setup: readSetup(result), setupState }));
      });
    return () => {
      current = false;
    };
  }, [read, setupRound]);
  useEffect(() => {
    let mounted = true;
    const ask = (path: string) => read(path).catch(failed);
    void ask(PLAYBOOKS_PATH).then((result) => {
      if (mounted) setReads((now) => ({ ...now, catalog: readCatalog(result) }));
    });
    void ask(MODELS_STATUS_PATH).then((result) => {
      if (mounted) setReads((now) => ({ ...now, modelsAvailable: readModelsAvailable(result) }));
    });
    return () => {
      mounted = false;
    };
  }, [read]);
  const rereadSetup = useCallback(() => setSetupRound((round) => round + 1), []);
  return { ...reads, rereadSetup };
}
