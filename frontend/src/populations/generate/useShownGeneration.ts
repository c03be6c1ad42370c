import { useEffect } from "react";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { PopulationFormat } from "../../shared/population/types.ts";

/**
 * Tells the store which count and format the form on screen shows; without a count, the shared
 * configuration. What a form showed last stays after it is left.
 */
export function useShownGeneration(count?: number, format?: PopulationFormat): void {
  useEffect(() => {
    const shown = count === undefined || format === undefined ? null : { count, format };
    useCorvaneStore.getState().setShownGeneration(shown);
  }, [count, format]);
}
