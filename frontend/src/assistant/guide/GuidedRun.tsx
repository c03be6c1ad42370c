import { Button } from "../../kit/index.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { SeedTarget } from "../types.ts";
import { CopilotSeedDisclosureCard } from "./CopilotSeedDisclosureCard.tsx";
import { CONSENT_NOTE } from "./disclosure.ts";
import type { Playbook } from "./playbook.ts";
import type { GuidePopulationClient } from "./populationClient.ts";
import { approvedStepsText, runBlockReason } from "./runBlock.ts";
import { useSeedDisclosure } from "./useSeedDisclosure.ts";

export interface GuidedPlaybookRun {
  playbook: Playbook;
  approvedPlan: string[];
  seedTarget?: SeedTarget;
}

export interface GuidedRunProps {
  playbook: Playbook;
  plan: string[];
  externalWrite: boolean;
  streaming: boolean;
  onRun: (run: GuidedPlaybookRun) => void;
  client: GuidePopulationClient;
}

/** The disclosure a writing plan needs and the button that hands the plan to a guided run. */
export function GuidedRun({
  playbook,
  plan,
  externalWrite,
  streaming,
  onRun,
  client,
}: GuidedRunProps) {
  const connectionString = useCorvaneStore((s) => s.connectionString);
  const provider = useCorvaneStore((s) => s.provider);
  const disclosure = useSeedDisclosure(externalWrite, connectionString, provider, client);
  const reason = runBlockReason({ streaming, externalWrite, connectionString, disclosure });
  const ready = externalWrite && disclosure?.status === "ready" ? disclosure : null;

  const run = () =>
    onRun(
      ready
        ? { playbook, approvedPlan: plan, seedTarget: ready.seedTarget }
        : { playbook, approvedPlan: plan },
    );

  return (
    <div className="space-y-3">
      {ready && <CopilotSeedDisclosureCard disclosure={ready.disclosure} note={CONSENT_NOTE} />}
      <div className="flex items-center gap-3">
        {/* A disabled button takes no hover, so its reason is the wrapper's tooltip. */}
        <span title={reason ?? undefined}>
          <Button
            loading={streaming}
            disabled={reason !== null}
            title={reason ?? "Run playbook"}
            onClick={run}
          >
            Run playbook
          </Button>
        </span>
        <span className="text-desktop-xs text-text-secondary">
          {reason ?? approvedStepsText(plan.length)}
        </span>
      </div>
    </div>
  );
}
