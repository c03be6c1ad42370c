import { runWindowOperation } from "./currentWindow";

// The page's own ways of closing the window ask one guard first; it may keep the window open.

/** Answers whether the window may close. */
export type WindowCloseGuard = () => boolean | Promise<boolean>;

let guard: WindowCloseGuard | null = null;

/** Sets the guard; answers a function that removes it again (when it is still the one set). */
export function setWindowCloseGuard(next: WindowCloseGuard): () => void {
  guard = next;
  return () => {
    if (guard === next) guard = null;
  };
}

/** Closes the window unless the guard keeps it open; a guard that fails lets it close. */
export async function requestWindowClose(): Promise<void> {
  let allowed: boolean;
  try {
    allowed = guard === null || (await guard());
  } catch {
    allowed = true;
  }
  if (allowed) runWindowOperation("close");
}
