import type { Playbook } from "../guide/playbook.ts";
import type { VantryPosture } from "../types.ts";

// Which postures the panel may offer, and whether guided runs may use a model.

export interface PostureSupport {
  available: boolean;
  reason?: string;
  remedyLabel?: string;
  remedyHref?: string;
  engineOnlyCapable?: boolean;
}

/** The playbook catalogue as read: not answered yet, failed, or its playbooks. */
export type PlaybookCatalog =
  { state: "loading" } | { state: "failed" } | { state: "ready"; playbooks: readonly Playbook[] };

export const GUIDE_CATALOG_FAILED =
  "The Bridge did not return the Corvane playbook catalog, so Guide stays closed. Deterministic " +
  "generation and seeding remain available in the product panels.";
export const GUIDE_CATALOG_LOADING = "Checking this build for installed first-party playbooks…";
export const GUIDE_CATALOG_EMPTY =
  "No first-party Corvane playbook is installed in this build yet.";

function guideSupport(catalog: PlaybookCatalog): PostureSupport {
  if (catalog.state === "failed") return { available: false, reason: GUIDE_CATALOG_FAILED };
  if (catalog.state === "loading") return { available: false, reason: GUIDE_CATALOG_LOADING };
  if (catalog.playbooks.length === 0) return { available: false, reason: GUIDE_CATALOG_EMPTY };
  const engineOnlyCapable = catalog.playbooks.some((playbook) =>
    playbook.supportedExecutionBands.includes("C0"),
  );
  return { available: true, engineOnlyCapable };
}

export function postureSupportFor(catalog: PlaybookCatalog): Record<VantryPosture, PostureSupport> {
  return {
    ask: { available: true },
    explain: { available: true },
    guide: guideSupport(catalog),
    run: { available: true },
  };
}

export interface GuidedInputs {
  blocked: boolean;
  agentCapability?: { capable?: unknown };
  agentMode?: { agentModeAvailable?: unknown };
  runVerdict?: { admitted?: unknown; band?: unknown };
}

/** Whether a playbook may run as an agent run rather than the deterministic walk. */
export function guidedAvailable(inputs: GuidedInputs): boolean {
  return (
    !inputs.blocked &&
    inputs.agentCapability?.capable !== false &&
    inputs.agentMode?.agentModeAvailable !== false &&
    inputs.runVerdict?.admitted !== false &&
    inputs.runVerdict?.band !== "engine-only"
  );
}
