// Runs the deterministic seed walk against the population client; it ends with its view.

import { useCallback, useEffect, useReducer, useRef } from "react";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { SeedReport, SeedTarget as PopulationTarget } from "../../shared/population/types.ts";
import { recordCorvaneAutomationRun } from "../../shared/valueHistory/corvaneValueHistory.ts";
import { buildDisclosure } from "./disclosure.ts";
import type { GuidePopulationClient } from "./populationClient.ts";
import { reconcileSeed } from "./reconcile.ts";
import { planMismatch } from "./schemaMatch.ts";
import { IDLE_WALK, walkReducer, type WalkState } from "./seedWalk.ts";

export interface SeedWalk {
  state: WalkState;
  /** Fingerprints the store's current target; also "Try again". */
  start: () => void;
  /** Seeds the target that was fingerprinted. */
  approve: () => void;
  /** "Start over". */
  reset: () => void;
}

const failed = (): BridgeResult<SeedReport> => ({ success: false });

export function useSeedWalk(client: GuidePopulationClient): SeedWalk {
  const [state, dispatch] = useReducer(walkReducer, IDLE_WALK);
  const approved = useRef<PopulationTarget | null>(null);
  const alive = useRef(true);
  const stateRef = useRef(state);
  stateRef.current = state;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // An answer that comes after the walk ended changes nothing.
  const settle = useCallback(
    (
      call: Promise<BridgeResult<SeedReport>>,
      onReport: (report: SeedReport) => void,
      onFailure: (message?: string) => void,
    ) => {
      void call.then(undefined, failed).then((result) => {
        if (!alive.current) return;
        if (result.success && result.data) onReport(result.data);
        else onFailure(result.error?.message);
      });
    },
    [],
  );

  const start = useCallback(() => {
    const { connectionString, provider } = useCorvaneStore.getState();
    approved.current = null;
    if (connectionString.trim() === "") return dispatch({ type: "undisclosed-target" });
    const target = { connectionString, provider };
    dispatch({ type: "fingerprint" });
    settle(
      client.dryRun(target),
      (report) => {
        if (planMismatch(report) === null) approved.current = target;
        const disclosure = buildDisclosure(target, report);
        dispatch({ type: "dry-run-succeeded", report, disclosure });
      },
      (message) => dispatch({ type: "dry-run-failed", message }),
    );
  }, [client, settle]);

  const approve = useCallback(() => {
    const { phase, dryRun } = stateRef.current;
    const target = approved.current;
    if (phase !== "awaiting-approval" || dryRun === undefined || target === null) return;
    stateRef.current = { ...stateRef.current, phase: "seeding" };
    dispatch({ type: "seed" });
    settle(
      client.seed(target),
      (report) => {
        if (reconcileSeed(dryRun, report).resolved) recordCorvaneAutomationRun("passed");
        dispatch({ type: "seed-succeeded", report });
      },
      (message) => dispatch({ type: "seed-failed", message }),
    );
  }, [client, settle]);

  const reset = useCallback(() => {
    approved.current = null;
    dispatch({ type: "reset" });
  }, []);

  return { state, start, approve, reset };
}
