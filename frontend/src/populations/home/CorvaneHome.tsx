import { useId } from "react";
import { cn } from "../../kit/cn.ts";
import { ERROR_TEXT, MessageLine } from "../../kit/MessageLine.tsx";
import { ModuleHero } from "../../kit/ModuleHero.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { RecentPopulations } from "./RecentPopulations.tsx";
import { StartActions } from "./StartActions.tsx";

export interface CorvaneHomeProps {
  onStart: () => void;
  /** The store holds the job to export again; open the wizard on its export step. */
  onReExport: () => void;
  /** How the last job ended when it failed. */
  jobNotice?: string | null;
}

const HERO_DESCRIPTION =
  "Connect a database schema, learn patterns from sample data, and generate thousands of " +
  "relationally consistent patients grounded in CDC demographics and disease prevalence.";

const COLUMN_TITLE = "ah-text-eyebrow mb-desktop-sm text-text-secondary";

export function CorvaneHome({ onStart, onReExport, jobNotice = null }: CorvaneHomeProps) {
  const hasHistory = useCorvaneStore((s) => s.generationHistory.length > 0);
  const startId = useId();
  const recentId = useId();
  return (
    <div className="h-full overflow-y-auto">
      <ModuleHero
        eyebrow="Corvane Console"
        title="Generate epidemiologically grounded synthetic patient populations."
        description={HERO_DESCRIPTION}
      />
      <MessageLine message={jobNotice} className={cn(ERROR_TEXT, "px-8 pt-7")} />
      <div className="grid gap-desktop-lg px-8 py-7 md:grid-cols-2">
        <section aria-labelledby={startId}>
          <h2 id={startId} className={COLUMN_TITLE}>
            Start
          </h2>
          <StartActions hasHistory={hasHistory} onStart={onStart} />
        </section>
        <section aria-labelledby={recentId}>
          <h2 id={recentId} className={COLUMN_TITLE}>
            Recent populations
          </h2>
          <RecentPopulations onReExport={onReExport} />
        </section>
      </div>
    </div>
  );
}
