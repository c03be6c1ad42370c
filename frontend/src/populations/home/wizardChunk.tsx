import { Skeleton } from "../../kit/Skeleton.tsx";
import { scriptChunk, useWhenIdle } from "../../kit/scriptChunk.ts";

const IDLE_TIMEOUT_MS = 5_000;
const IDLE_FALLBACK_MS = 2_000;

const wizard = scriptChunk(() => import("./CorvaneWizard.tsx"));

/** The wizard's script, fetched once; a failed fetch is tried again on the next call. */
export const loadWizard = wizard.load;

/** The wizard's module once its script has arrived, so a shown wizard need not wait a turn. */
export const loadedWizard = wizard.loaded;

/** Fetches the wizard's script ahead, ignoring a failure (showing it reports one). */
export const prefetchWizard = wizard.prefetch;

/** Fetches the wizard's script once the page has nothing else to do. */
export function usePrefetchWizardWhenIdle(): void {
  useWhenIdle(prefetchWizard, IDLE_TIMEOUT_MS, IDLE_FALLBACK_MS);
}

/** What the wizard's place shows while its script loads: its header and body, empty. */
export function WizardFallback() {
  return (
    <div data-testid="wizard-fallback" className="flex h-full min-h-0 flex-col">
      <div className="flex shrink-0 items-center gap-4 border-b border-shell-border px-6 py-4">
        <Skeleton width="100%" height={32} aria-label="Loading the wizard" />
      </div>
      <div className="min-h-0 flex-1" />
    </div>
  );
}
