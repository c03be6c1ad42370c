// Every key the front end keeps in the key-value store.

export const STORAGE_KEYS = {
  installId: "aldrem:install-id",
  highContrast: "aldrem:shell:high-contrast",
  activityBarExpanded: "aldrem:corvane-activity-bar-expanded",
  bottomDock: "corvane:bottom-dock",
  copilotOpen: "aldrem:corvane:copilot-open",
  paletteRecents: "aldrem:corvane:palette-recents",
  generationHistory: "aldrem:corvane:generation-history",
  coachWizardWalk: "aldrem:corvane:coach:wizard-walk",
  firstVisitSeen: "aldrem:corvane:first-visit-seen",
  paidValueHistory: "aldrem:corvane:paid-value-history-v1",
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

/** Prefix of the ambient suggestion keys. */
export const AMBIENT_KEY_PREFIX = "corvane:ambient:";

export type AmbientKeyName = "budget" | "level" | "seen";

export function ambientKey(name: AmbientKeyName): string {
  return AMBIENT_KEY_PREFIX + name;
}

export function ambientRuleKey(ruleId: string): string {
  return `${AMBIENT_KEY_PREFIX}rule:${ruleId}`;
}
