import type { PostureAvailability } from "./availability.ts";

const PAUSED_CODES = ["memory-pressure", "thermal-pressure", "battery-policy"];
const ENGINE_WORK =
  "Validation, generation, monitoring, and other deterministic engine work remain available in the product.";

function kindOf(state: PostureAvailability): "loading" | "paused" | "engine-only" | "other" {
  if (state.code === "loading") return "loading";
  if (state.code !== undefined && PAUSED_CODES.includes(state.code)) return "paused";
  if (state.band === "engine-only" || state.code === "provider-unavailable") return "engine-only";
  return "other";
}

const TITLES = {
  loading: "Checking what Vantry can do",
  paused: "Model work is paused for this device",
  "engine-only": "Vantry is in engine-only mode",
};

/** Shown instead of the composer while the chosen posture cannot be used. */
export function UnavailableArea({ label, state }: { label: string; state: PostureAvailability }) {
  const kind = kindOf(state);
  const title = kind === "other" ? `${label} isn’t available here` : TITLES[kind];
  return (
    <section
      aria-label={title}
      className="flex flex-col gap-1 border-t border-border-default bg-surface-overlay/60 p-3 text-desktop-sm"
    >
      <h3 className="font-semibold text-text-primary">{title}</h3>
      {state.reason ? <p className="text-text-secondary">{state.reason}</p> : null}
      {kind === "paused" || kind === "engine-only" ? (
        <p className="text-desktop-xs text-text-secondary">{ENGINE_WORK}</p>
      ) : null}
      {state.remedyLabel && state.remedyHref ? (
        <a className="text-desktop-xs text-text-primary underline" href={state.remedyHref}>
          {`${state.remedyLabel} →`}
        </a>
      ) : null}
    </section>
  );
}
