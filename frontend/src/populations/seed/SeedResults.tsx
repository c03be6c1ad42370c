import type { RefObject } from "react";
import type { DatabaseProvider, FkIntegrityCheck, TableRowCount } from "../types.ts";

export interface SeedResultsProps {
  tableRowCounts: readonly TableRowCount[];
  fkIntegrity: readonly FkIntegrityCheck[];
  connectionString: string;
  provider: DatabaseProvider;
  /** The foreign-key card, for the tour's last bubble. */
  tourAnchor?: RefObject<HTMLDivElement | null>;
}

// Slot: the seed plan view is built later; for now only the tour's anchor.
export function SeedResults({ tourAnchor }: SeedResultsProps) {
  return <div ref={tourAnchor} />;
}
