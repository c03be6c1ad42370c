import { useState, type RefObject } from "react";

import { useSampleData } from "../tour/sampleData.tsx";
import { clearSeedDryRunSignal, reportSeedDryRun } from "../../shared/ambient/ambientSignals.ts";
import { Button } from "../../kit/index.ts";
import { cleanup, dryRun, seed, type BridgeResult } from "../api.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { TitledCard } from "../TitledCard.tsx";
import type {
  DatabaseProvider,
  FkIntegrityCheck,
  TableRowCount,
} from "../../shared/population/types.ts";
import { CleanupDialog } from "./CleanupDialog.tsx";
import { FkIntegrityCard, RowsSeededCard } from "./SeedPlanCards.tsx";
import { failureText } from "../answerText.ts";

export interface SeedResultsProps {
  tableRowCounts: readonly TableRowCount[];
  fkIntegrity: readonly FkIntegrityCheck[];
  connectionString: string;
  provider: DatabaseProvider;
  /** The foreign-key card, for the tour's last bubble. */
  tourAnchor?: RefObject<HTMLDivElement | null>;
}

type SeedAction = "dryRun" | "seed" | "cleanup";

const UNREACHABLE = "Cannot reach Bridge API.";
const FALLBACK: Record<SeedAction, string> = {
  dryRun: "Dry run failed.",
  seed: "Seeding failed.",
  cleanup: "Cleanup failed.",
};

const BOX = "rounded-data border px-4 py-3 text-desktop-sm";

/** A seed plan with its dry run, seed and cleanup actions. */
export function SeedResults({
  tableRowCounts,
  fkIntegrity,
  connectionString,
  provider,
  tourAnchor,
}: SeedResultsProps) {
  const [sql, setSql] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [removed, setRemoved] = useState(false);
  const [running, setRunning] = useState<SeedAction | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  // The tour's sample target names no real host: its actions stay off.
  const sampleOnly = useSampleData().active;

  // Runs one action at a time; `onAnswer` tells whether the answer was usable.
  async function run<T>(
    action: SeedAction,
    call: () => Promise<BridgeResult<T>>,
    onAnswer: (result: BridgeResult<T>) => boolean,
  ) {
    setRunning(action);
    setError(null);
    try {
      const result = await call();
      if (!onAnswer(result)) setError(failureText(result, FALLBACK[action], UNREACHABLE));
    } finally {
      setRunning(null);
    }
  }

  const target = { connectionString, provider };
  const startDryRun = () =>
    run(
      "dryRun",
      () => dryRun(target),
      (result) => {
        if (!result.success || !result.data) return false;
        setSql(result.data.sql ?? "");
        reportSeedDryRun(useCorvaneStore.getState().activeJobId, result.data.fkIntegrity ?? []);
        return true;
      },
    );
  const startSeed = () =>
    run(
      "seed",
      () => seed(target),
      (result) => {
        if (!result.success || !result.data) return false;
        setMessage(result.data.message ?? "");
        clearSeedDryRunSignal();
        return true;
      },
    );
  const startCleanup = () =>
    run(
      "cleanup",
      () => cleanup(connectionString, provider),
      (result) => {
        if (!result.success) return false;
        setRemoved(true);
        return true;
      },
    );

  const off = running !== null || sampleOnly;
  return (
    <div className="flex flex-col gap-desktop-md">
      <RowsSeededCard rows={tableRowCounts} />
      <FkIntegrityCard checks={fkIntegrity} anchor={tourAnchor} />
      {sql !== null && (
        <TitledCard title="Dry-Run SQL Preview">
          <pre
            data-testid="seed-sql"
            className={
              "max-h-[300px] overflow-auto whitespace-pre-wrap break-words rounded-data " +
              "bg-surface-input p-3 font-mono text-desktop-xs text-text-primary"
            }
          >
            {sql}
          </pre>
        </TitledCard>
      )}
      {message !== null && (
        <p
          role="status"
          className={`${BOX} border-status-success/40 bg-status-success/10 text-status-success`}
        >
          {message}
        </p>
      )}
      {removed && (
        <p
          role="status"
          className={`${BOX} border-status-error/40 bg-status-error/10 text-status-error`}
        >
          Synthetic data has been removed.
        </p>
      )}
      <MessageLine message={error} />
      <div className="flex flex-wrap gap-desktop-sm">
        <Button
          variant="secondary"
          disabled={off}
          loading={running === "dryRun"}
          onClick={() => void startDryRun()}
        >
          Dry Run
        </Button>
        <Button disabled={off} loading={running === "seed"} onClick={() => void startSeed()}>
          Seed Database
        </Button>
        <Button
          variant="danger"
          disabled={off}
          loading={running === "cleanup"}
          onClick={() => setConfirming(true)}
        >
          Cleanup
        </Button>
      </div>
      <CleanupDialog
        open={confirming}
        onOpenChange={setConfirming}
        onConfirm={() => void startCleanup()}
      />
    </div>
  );
}
