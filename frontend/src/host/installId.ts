import { useEffect, useState } from "react";
import { kvStore } from "./kvStore.ts";
import { STORAGE_KEYS } from "./storageKeys.ts";

export const INSTALL_ID_KEY = STORAGE_KEYS.installId;

function randomHex(): string {
  return Math.floor(Math.random() * 16).toString(16);
}

/** A UUID version 4: the platform's generator when it works, else a Math.random one. */
export function newInstallId(): string {
  try {
    const id = globalThis.crypto?.randomUUID?.();
    if (typeof id === "string" && id.length === 36) return id;
  } catch {
    // Fall through to the pattern below.
  }
  return "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".replace(/[xy]/g, (c) =>
    c === "x" ? randomHex() : "89ab"[Math.floor(Math.random() * 4)],
  );
}

function storedId(): string | null {
  const id = kvStore.getString(INSTALL_ID_KEY);
  return id !== null && id !== "" ? id : null;
}

/** The install id; a new one is stored only when none is stored after hydration. */
export function useInstallId(): string {
  const [id] = useState(() => storedId() ?? newInstallId());

  useEffect(() => {
    void kvStore.hydrate().then(() => {
      if (storedId() === null) kvStore.set(INSTALL_ID_KEY, id);
    });
  }, [id]);

  return id;
}
