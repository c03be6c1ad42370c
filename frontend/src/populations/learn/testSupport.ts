// Fixtures of the learning tests.
import type { BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { LearnedProfile } from "../../shared/population/types.ts";

export const ADMISSIONS: LearnedProfile = {
  name: "admissions",
  tableCount: 4,
  rowCount: 12345,
  createdAt: "2025-03-04T10:00:00Z",
};
export const CLAIMS: LearnedProfile = {
  name: "claims",
  tableCount: 2,
  rowCount: 800,
  createdAt: "not a date",
};

export const ok = <T>(data: T): BridgeResult<T> => ({ success: true, data });

export function resetStore(profiles: LearnedProfile[] = [], selectedProfile: string | null = null) {
  useCorvaneStore.setState({ profiles, selectedProfile });
}

export { deferred, settle } from "../../test/async.ts";
