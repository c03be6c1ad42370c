import { useCallback, useEffect, useRef, useState } from "react";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { AISettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import { vantryShellPreflights } from "../../shared/ai/preflights.ts";
import type { VantryTopologyVerdict } from "../../shared/ai/topologyVerdict.ts";
import { approvalPolicyFromSettings, type ApprovalPolicy } from "./approvalPolicy.ts";

export interface VantryPreflightResult {
  loading: boolean;
  interpretation?: VantryTopologyVerdict;
  run?: VantryTopologyVerdict;
  policy?: ApprovalPolicy;
  error?: string;
}

export interface VantryPreflightState extends VantryPreflightResult {
  refresh: () => void;
}

export const UNVERIFIED_MESSAGE = "The execution host could not verify Vantry capability.";

/** The wait before the n-th retry (n from 0): 1, 2, 4, 8, 8 … seconds. */
export function retryDelayMs(retry: number): number {
  return Math.min(1000 * 2 ** Math.min(retry, 3), 10_000);
}

const dataOf = <T>(answer: BridgeResult<T>): T | undefined =>
  answer.success ? answer.data : undefined;

function preflightResult(
  interpretation: BridgeResult<VantryTopologyVerdict>,
  run: BridgeResult<VantryTopologyVerdict>,
  settings: BridgeResult<EffectiveSettings>,
): VantryPreflightResult {
  const effective = dataOf(settings);
  const failed = [interpretation, run, settings].find((answer) => !answer.success);
  return {
    loading: false,
    interpretation: dataOf(interpretation),
    run: dataOf(run),
    policy: effective ? approvalPolicyFromSettings(effective) : undefined,
    error: failed ? (failed.error?.message ?? UNVERIFIED_MESSAGE) : undefined,
  };
}

/**
 * Asks the Bridge whether the assistant may explain and run here, and what approval ceiling is
 * in force. Retries without end while neither capability could be checked.
 */
export function useVantryInteraction(
  client: AISettingsClient,
  product: string,
  dataClass = "D0",
): VantryPreflightState {
  const [result, setResult] = useState<VantryPreflightResult>({ loading: true });
  const restart = useRef(() => {});

  useEffect(() => {
    const requests = vantryShellPreflights(product, dataClass);
    let current = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // Async, so that a call that throws counts as a failed attempt.
    const ask = async () =>
      Promise.all([
        client.evaluateTopology(requests.interpretation),
        client.evaluateTopology(requests.run),
        client.getEffective(),
      ]);

    const attempt = (retry: number) => {
      clearTimeout(timer);
      const id = ++current;
      const retryLater = () => {
        timer = setTimeout(() => attempt(retry + 1), retryDelayMs(retry));
      };
      setResult((previous) => ({ ...previous, loading: true, error: undefined }));
      ask().then(
        ([interpretation, run, settings]) => {
          if (id !== current) return;
          const next = preflightResult(interpretation, run, settings);
          setResult(next);
          if (!next.interpretation && !next.run) retryLater();
        },
        () => {
          if (id !== current) return;
          setResult((previous) => ({ ...previous, loading: false, error: UNVERIFIED_MESSAGE }));
          retryLater();
        },
      );
    };

    restart.current = () => attempt(0);
    attempt(0);
    return () => {
      current = -1;
      clearTimeout(timer);
      restart.current = () => {};
    };
  }, [client, product, dataClass]);

  const refresh = useCallback(() => restart.current(), []);
  return { ...result, refresh };
}
