import { dryRun, seed } from "../../populations/api.ts";

/** The population calls the guide makes; tests hand in their own. */
export interface GuidePopulationClient {
  dryRun: typeof dryRun;
  seed: typeof seed;
}

export const populationClient: GuidePopulationClient = { dryRun, seed };
