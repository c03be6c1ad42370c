import { useCallback } from "react";
import { shellInvokeCommand } from "../host/invoke.ts";
import { useToastOptional, type ToastApi } from "../kit/index.ts";

/**
 * Asks the host to sign out. On success the session hook follows the host's session events, so
 * nothing more happens here; a failure shows an error toast.
 */
export async function signOut(toast: Pick<ToastApi, "error"> | null): Promise<void> {
  const signedOut = await shellInvokeCommand("sign_out");
  if (!signedOut) {
    toast?.error("Could not sign out", { description: "The app did not answer. Try again." });
  }
}

/** The profile menu's sign-out handler. */
export function useSignOut(): () => void {
  const toast = useToastOptional();
  return useCallback(() => void signOut(toast), [toast]);
}
