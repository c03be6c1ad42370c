import { Button } from "../../kit/index.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { CopilotPlaybookSteps } from "./CopilotPlaybookSteps.tsx";
import { CopilotSeedDisclosureCard } from "./CopilotSeedDisclosureCard.tsx";
import { CONSENT_NOTE } from "./disclosure.ts";
import type { Inclusion, Playbook } from "./playbook.ts";
import type { GuidePopulationClient } from "./populationClient.ts";
import { UNRECONCILED_TEXT } from "./seedWalk.ts";
import { stepViews } from "./stepViews.ts";
import { useSeedWalk } from "./useSeedWalk.ts";

export interface SeedWalkViewProps {
  playbook: Playbook;
  inclusion: Inclusion;
  onToggleStep: (stepId: string, included: boolean) => void;
  client: GuidePopulationClient;
}

const STATUS_TEXT = "text-desktop-sm text-text-secondary";

/** The seed playbook walked without a model: fingerprint, disclose, approve, seed, reconcile. */
export function SeedWalkView({ playbook, inclusion, onToggleStep, client }: SeedWalkViewProps) {
  const { state, start, approve, reset } = useSeedWalk(client);
  const { phase, disclosure } = state;
  return (
    <div className="space-y-3">
      <CopilotPlaybookSteps
        steps={stepViews(playbook, inclusion, state)}
        showDegradation
        onToggleStep={onToggleStep}
      />
      {phase === "idle" && <Button onClick={start}>Fingerprint the connected target</Button>}
      {phase === "fingerprinting" && (
        <MessageLine
          role="status"
          className={STATUS_TEXT}
          message="Running the zero-write dry-run…"
        />
      )}
      {disclosure && (phase === "awaiting-approval" || phase === "seeding") && (
        <CopilotSeedDisclosureCard disclosure={disclosure} note={CONSENT_NOTE} />
      )}
      {phase === "awaiting-approval" && <Button onClick={approve}>Approve and run the seed</Button>}
      {phase === "seeding" && (
        <MessageLine role="status" className={STATUS_TEXT} message="Seeding the approved target…" />
      )}
      {phase === "error" && <MessageLine message={state.error ?? null} />}
      {phase === "error" && state.recovery === "try-again" && (
        <Button variant="secondary" onClick={start}>
          Try again
        </Button>
      )}
      {phase === "complete" && state.outcome?.resolved === false && (
        <MessageLine message={UNRECONCILED_TEXT} />
      )}
      {(phase === "complete" || state.recovery === "start-over") && (
        <Button variant="secondary" onClick={reset}>
          Start over
        </Button>
      )}
    </div>
  );
}
