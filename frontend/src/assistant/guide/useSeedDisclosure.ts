// The seed disclosure of the current target, from a zero-write dry run, while it is wanted.

import { useEffect, useState } from "react";
import type { DatabaseProvider } from "../../shared/population/types.ts";
import type { SeedTarget } from "../types.ts";
import { buildDisclosure, buildSeedTarget, type SeedDisclosure } from "./disclosure.ts";
import type { GuidePopulationClient } from "./populationClient.ts";
import { planMismatch } from "./schemaMatch.ts";

export type DisclosureState =
  | { status: "loading" }
  | { status: "ready"; disclosure: SeedDisclosure; seedTarget: SeedTarget }
  | { status: "unavailable" }
  /** The dry run's plan is for another schema than the target's. */
  | { status: "mismatch"; reason: string };

const LOADING: DisclosureState = { status: "loading" };
const UNAVAILABLE: DisclosureState = { status: "unavailable" };

export function useSeedDisclosure(
  wanted: boolean,
  connectionString: string,
  provider: DatabaseProvider,
  client: GuidePopulationClient,
): DisclosureState | null {
  const key = wanted && connectionString.trim() !== "" ? `${provider}\n${connectionString}` : null;
  const [answer, setAnswer] = useState<{ key: string; state: DisclosureState } | null>(null);

  useEffect(() => {
    if (key === null) return;
    let current = true;
    const target = { connectionString, provider };
    const settle = (state: DisclosureState) => {
      if (current) setAnswer({ key, state });
    };
    client.dryRun(target).then(
      (result) => {
        if (!result.success || !result.data) return settle(UNAVAILABLE);
        const mismatch = planMismatch(result.data);
        if (mismatch !== null) return settle({ status: "mismatch", reason: mismatch });
        const disclosure = buildDisclosure(target, result.data);
        settle({ status: "ready", disclosure, seedTarget: buildSeedTarget(target, disclosure) });
      },
      () => settle(UNAVAILABLE),
    );
    return () => {
      current = false;
      setAnswer(null);
    };
  }, [key, connectionString, provider, client]);

  if (key === null) return null;
  return answer?.key === key ? answer.state : LOADING;
}
