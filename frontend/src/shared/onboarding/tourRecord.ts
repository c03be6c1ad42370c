import { kvStore } from "../../host/kvStore.ts";
import { STORAGE_KEYS } from "../../host/storageKeys.ts";

export const CORVANE_TOUR_KEY = STORAGE_KEYS.coachWizardWalk;
export const CORVANE_FIRST_VISIT_KEY = STORAGE_KEYS.firstVisitSeen;

export type TourStatus = "in-progress" | "completed" | "dismissed";

export interface TourRecord {
  status: TourStatus;
  step: number;
}

const STATUSES: readonly string[] = ["in-progress", "completed", "dismissed"];

/** The stored tour record, or null when there is none or it is not a record. */
export function readTourRecord(key: string): TourRecord | null {
  const record = kvStore.getJSON<Partial<TourRecord>>(key);
  if (record === null || typeof record !== "object") return null;
  if (typeof record.status !== "string" || !STATUSES.includes(record.status)) return null;
  // A step that is no number counts as the first; a fraction is cut to its whole part.
  const step =
    typeof record.step === "number" && Number.isFinite(record.step) ? Math.floor(record.step) : 0;
  return { status: record.status, step };
}

export function writeTourRecord(key: string, record: TourRecord): void {
  kvStore.set(key, record);
}

/** The stored tour status, "not-started" without a record. */
export function getJourneyStatus(key: string): TourStatus | "not-started" {
  return readTourRecord(key)?.status ?? "not-started";
}
