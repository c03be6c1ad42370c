import { useEffect } from "react";
import { useToastOptional } from "../../kit/index.ts";
import type { AiThreadStore } from "./createAiStore.ts";
import { useAiStore } from "./useAiStore.ts";

// Tells the user, once, that the device's storage was full and old conversations had to go.

export const STORAGE_FULL_TITLE = "Storage is full";
export const STORAGE_FULL_TEXT =
  "Your oldest conversations were removed so the newest ones can be kept.";

export function useThreadStorageNotice(store: AiThreadStore = useAiStore): void {
  const toast = useToastOptional();
  useEffect(() => {
    if (toast === null) return undefined;
    return store.threadStorage.onLimitReached(() =>
      toast.warning(STORAGE_FULL_TITLE, { description: STORAGE_FULL_TEXT }),
    );
  }, [store, toast]);
}
