import { ArrowLeft } from "lucide-react";
import { useState } from "react";
import { Button, Icon } from "../../kit/index.ts";
import { CopilotPlaybookSteps } from "./CopilotPlaybookSteps.tsx";
import { GuidedRun, type GuidedPlaybookRun } from "./GuidedRun.tsx";
import {
  SEED_PLAYBOOK_ID,
  approvedPlan,
  includedSteps,
  playbookMetaLine,
  writesExternally,
  type Inclusion,
  type Playbook,
} from "./playbook.ts";
import type { GuidePopulationClient } from "./populationClient.ts";
import { SeedWalkView } from "./SeedWalkView.tsx";
import { stepViews } from "./stepViews.ts";

export interface CopilotGuideAreaProps {
  playbooks: readonly Playbook[];
  guidedAvailable: boolean;
  streaming: boolean;
  onRun: (run: GuidedPlaybookRun) => void;
  client: GuidePopulationClient;
}

export const PLAYBOOKS_INTRO =
  "First-party playbooks — bounded, checkpointed, and verified by the deterministic engine.";
export const NEEDS_MODEL_TEXT =
  "This playbook needs an admitted model lane to run guided. Deterministic schema inspection, generation, and seeding stay available in the product panels.";

type OpenedProps = Omit<CopilotGuideAreaProps, "playbooks"> & {
  playbook: Playbook;
  onBack: () => void;
};

function OpenedPlaybook({
  playbook,
  guidedAvailable,
  streaming,
  onRun,
  client,
  onBack,
}: OpenedProps) {
  const [inclusion, setInclusion] = useState<Inclusion>({});
  const toggle = (stepId: string, included: boolean) =>
    setInclusion((current) => ({ ...current, [stepId]: included }));
  const seedWalk = !guidedAvailable && playbook.id === SEED_PLAYBOOK_ID;

  return (
    <section className="space-y-3" aria-label={playbook.title}>
      <Button
        variant="ghost"
        size="sm"
        leftIcon={<Icon icon={ArrowLeft} size="sm" />}
        onClick={onBack}
      >
        Back to playbooks
      </Button>
      <h3 className="text-desktop-base font-medium text-text-primary">{playbook.title}</h3>
      {seedWalk ? (
        <SeedWalkView
          playbook={playbook}
          inclusion={inclusion}
          onToggleStep={toggle}
          client={client}
        />
      ) : (
        <CopilotPlaybookSteps
          steps={stepViews(playbook, inclusion)}
          showDegradation={!guidedAvailable}
          onToggleStep={toggle}
        />
      )}
      {guidedAvailable && (
        <GuidedRun
          playbook={playbook}
          plan={approvedPlan(playbook, inclusion)}
          externalWrite={writesExternally(includedSteps(playbook, inclusion))}
          streaming={streaming}
          onRun={onRun}
          client={client}
        />
      )}
      {!guidedAvailable && !seedWalk && (
        <p className="text-desktop-sm text-text-secondary">{NEEDS_MODEL_TEXT}</p>
      )}
    </section>
  );
}

/** The Guide posture's area: the playbooks, the opened one's steps, and a way to run it. */
export function CopilotGuideArea({ playbooks, ...rest }: CopilotGuideAreaProps) {
  const [openedId, setOpenedId] = useState<string | null>(null);
  const opened = playbooks.find((playbook) => playbook.id === openedId);
  if (opened) {
    return (
      <OpenedPlaybook
        key={opened.id}
        playbook={opened}
        onBack={() => setOpenedId(null)}
        {...rest}
      />
    );
  }
  return (
    <section className="space-y-2" aria-label="Playbooks">
      <p className="text-desktop-sm text-text-secondary">{PLAYBOOKS_INTRO}</p>
      {playbooks.map((playbook) => (
        <button
          key={playbook.id}
          type="button"
          onClick={() => setOpenedId(playbook.id)}
          className="block w-full rounded-md bg-surface-overlay/60 p-3 text-left hover:bg-surface-overlay"
        >
          <span className="block text-desktop-sm font-medium text-text-primary">
            {playbook.title}
          </span>
          <span className="block text-desktop-xs text-text-secondary">{playbook.summary}</span>
          <span className="block text-desktop-xs text-text-tertiary">
            {playbookMetaLine(playbook)}
          </span>
        </button>
      ))}
    </section>
  );
}
