import type { BridgeResult } from "../../bridge/envelope.ts";
import type { SeedReport, SeedTarget } from "../../shared/population/types.ts";

/** The population calls the guide makes: the program hands in the Bridge's, tests their own. */
export interface GuidePopulationClient {
  dryRun: (target: SeedTarget) => Promise<BridgeResult<SeedReport>>;
  seed: (target: SeedTarget) => Promise<BridgeResult<SeedReport>>;
}
