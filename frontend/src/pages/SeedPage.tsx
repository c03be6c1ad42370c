import { useState } from "react";

import { reportSeedDryRun } from "../shared/ambient/ambientSignals.ts";
import { usePaneSelection } from "../shared/selection/usePaneSelection.ts";
import { Ribbon } from "../kit/index.ts";
import { dryRun } from "../populations/api.ts";
import { isDatabaseProvider } from "../populations/providers.ts";
import { failureText } from "../populations/answerText.ts";
import { LiveGenerationView } from "../populations/seed/LiveGenerationView.tsx";
import { SeedResults } from "../populations/seed/SeedResults.tsx";
import { SeedTargetCard } from "../populations/seed/SeedTargetCard.tsx";
import { useCorvaneStore } from "../shared/population/store.ts";
import type {
  DatabaseProvider,
  FkIntegrityCheck,
  TableRowCount,
} from "../shared/population/types.ts";

const SUBTITLE =
  "Connect a target database, then seed it with relationally consistent synthetic patients.";
/** Where this page publishes its selection for the assistant; never the connection string. */
export const SEED_PANE = "/corvane/seed";
const NO_PLAN =
  "Could not build a seed plan. Generate a population first, then return here to seed it.";

interface SeedPlan {
  /** Counts the plans shown, so that each new plan starts with fresh results. */
  version: number;
  tableRowCounts: TableRowCount[];
  fkIntegrity: FkIntegrityCheck[];
}

function initialProvider(): DatabaseProvider {
  const stored = useCorvaneStore.getState().provider;
  return isDatabaseProvider(stored) ? stored : "postgres";
}

/** The /seed page: the target form, its seed plan and a running generation's figures. */
export function SeedPage() {
  // Kept here only; nothing goes back to the store.
  const [provider, setProvider] = useState(initialProvider);
  const [connectionString, setConnectionString] = useState(
    () => useCorvaneStore.getState().connectionString ?? "",
  );
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [plan, setPlan] = useState<SeedPlan | null>(null);
  const activeJobId = useCorvaneStore((s) => s.activeJobId);
  usePaneSelection(SEED_PANE, { provider, ...(activeJobId === null ? {} : { activeJobId }) });

  const configure = async () => {
    if (connectionString.trim() === "") return;
    setBusy(true);
    setError(null);
    try {
      const result = await dryRun({ connectionString, provider });
      const report = result.success ? result.data : undefined;
      if (report) {
        const tableRowCounts = report.tableRowCounts ?? [];
        const fkIntegrity = report.fkIntegrity ?? [];
        setPlan((shown) => ({ version: (shown?.version ?? 0) + 1, tableRowCounts, fkIntegrity }));
        reportSeedDryRun(useCorvaneStore.getState().activeJobId, fkIntegrity);
      } else {
        setPlan(null);
        setError(failureText(result, NO_PLAN, NO_PLAN));
      }
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <Ribbon title="Database Seeding" subtitle={SUBTITLE} />
      <div className="flex flex-col gap-desktop-md p-desktop-md">
        <LiveGenerationView />
        <SeedTargetCard
          provider={provider}
          onProviderChange={setProvider}
          connectionString={connectionString}
          onConnectionStringChange={setConnectionString}
          busy={busy}
          error={error}
          onConfigure={() => void configure()}
        />
        {plan !== null && (
          <SeedResults
            key={plan.version}
            tableRowCounts={plan.tableRowCounts}
            fkIntegrity={plan.fkIntegrity}
            connectionString={connectionString}
            provider={provider}
          />
        )}
      </div>
    </div>
  );
}
