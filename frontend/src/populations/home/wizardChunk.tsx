import { useEffect } from "react";
import { Skeleton } from "../../kit/Skeleton.tsx";

const IDLE_TIMEOUT_MS = 5_000;
const IDLE_FALLBACK_MS = 2_000;

type WizardModule = typeof import("./CorvaneWizard.tsx");

let loading: Promise<WizardModule> | null = null;
let loaded: WizardModule | null = null;

/** The wizard's script, fetched once; a failed fetch is tried again on the next call. */
export function loadWizard(): Promise<WizardModule> {
  loading ??= import("./CorvaneWizard.tsx").then(
    (module) => (loaded = module),
    (cause: unknown) => {
      loading = null;
      throw cause;
    },
  );
  return loading;
}

/** The wizard's module once its script has arrived, so a shown wizard need not wait a turn. */
export function loadedWizard(): WizardModule | null {
  return loaded;
}

/** Fetches the wizard's script ahead, ignoring a failure (showing it reports one). */
export function prefetchWizard(): void {
  loadWizard().catch(() => undefined);
}

/** Fetches the wizard's script once the page has nothing else to do. */
export function usePrefetchWizardWhenIdle(): void {
  useEffect(() => {
    if (typeof window.requestIdleCallback !== "function") {
      const timer = window.setTimeout(prefetchWizard, IDLE_FALLBACK_MS);
      return () => window.clearTimeout(timer);
    }
    const handle = window.requestIdleCallback(prefetchWizard, { timeout: IDLE_TIMEOUT_MS });
    return () => window.cancelIdleCallback(handle);
  }, []);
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
