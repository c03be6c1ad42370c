import { useEffect } from "react";
import { useToastOptional } from "../../kit/index.ts";
import type { AiThreadStore } from "./createAiStore.ts";
import type { ThreadStorageNotice } from "./storageNotices.ts";
import { useAiStore } from "./useAiStore.ts";

// Tells the user, once each, what became of the conversations the device could not keep as they
// were: a full storage, or a conversation database that could not be opened.

export const STORAGE_FULL_TITLE = "Storage is full";
export const UNREADABLE_TITLE = "Earlier conversations cannot be shown";

interface NoticeText {
  title: string;
  text: string;
  /** Kept until dismissed: said once at the start, about conversations the user cannot see. */
  sticky?: boolean;
}

export const NOTICE_TEXTS: Record<ThreadStorageNotice, NoticeText> = {
  "oldest-removed": {
    title: STORAGE_FULL_TITLE,
    text: "Your oldest conversations were removed so the newest ones can be kept.",
  },
  "not-stored": {
    title: STORAGE_FULL_TITLE,
    text: "This conversation could not be stored: the storage is full.",
  },
  "newer-database": {
    title: UNREADABLE_TITLE,
    text: "They were stored by a newer version of Corvane and are left as they are. New conversations are kept apart from them.",
    sticky: true,
  },
  "database-replaced": {
    title: UNREADABLE_TITLE,
    text: "The conversation database was damaged and could not be opened, so it was removed and made anew. New conversations are kept.",
    sticky: true,
  },
  "database-unopened": {
    title: UNREADABLE_TITLE,
    text: "The conversation database could not be opened. New conversations are kept apart from it.",
    sticky: true,
  },
};

export function useThreadStorageNotice(store: AiThreadStore = useAiStore): void {
  const toast = useToastOptional();
  useEffect(() => {
    if (toast === null) return undefined;
    return store.threadStorage.onNotice((notice) => {
      const { title, text, sticky } = NOTICE_TEXTS[notice];
      toast.warning(title, { description: text, ...(sticky ? { duration: 0 } : {}) });
    });
  }, [store, toast]);
}
