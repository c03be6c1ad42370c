import type { GuidePopulationClient } from "../assistant/guide/populationClient.ts";
import { dryRun, seed } from "../populations/api.ts";

/** The assistant's guided seed run calls the Bridge's population endpoints. */
export const populationClient: GuidePopulationClient = { dryRun, seed };
