import type { EdgeCaseProfile } from "../../shared/population/types.ts";

/** The selector's value for no edge-case profile; it is never sent. */
export const NO_EDGE_CASE = "none";

export interface EdgeCaseOption {
  value: EdgeCaseProfile | typeof NO_EDGE_CASE;
  label: string;
}

export const EDGE_CASE_OPTIONS: readonly EdgeCaseOption[] = [
  { value: NO_EDGE_CASE, label: "None" },
  { value: "pediatric", label: "Pediatric" },
  { value: "geriatric", label: "Geriatric" },
  { value: "oncology", label: "Oncology" },
  { value: "maternal", label: "Maternal" },
];

/** The profile a selector value stands for; "none" and unknown values are no profile. */
export function edgeCaseOf(value: string): EdgeCaseProfile | undefined {
  const option = EDGE_CASE_OPTIONS.find((candidate) => candidate.value === value);
  return option === undefined || option.value === NO_EDGE_CASE ? undefined : option.value;
}
