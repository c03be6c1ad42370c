import { useCallback } from "react";
import { useNavigate } from "react-router";
import { PATHS } from "../shared/paths.ts";
import { shellInvokeCommand } from "../host/invoke.ts";
import { useToastOptional, type ToastApi } from "../kit/index.ts";

/**
 * Asks the host to sign out; true when it did. The home page's session hook follows the host's
 * session events and shows the sign-in screen; a failure shows an error toast.
 */
export async function signOut(toast: Pick<ToastApi, "error"> | null): Promise<boolean> {
  const signedOut = await shellInvokeCommand("sign_out");
  if (!signedOut) {
    toast?.error("Could not sign out", { description: "The app did not answer. Try again." });
  }
  return signedOut;
}

/** The profile menu's sign-out handler: signed out, the user lands on the sign-in screen. */
export function useSignOut(): () => void {
  const toast = useToastOptional();
  const navigate = useNavigate();
  return useCallback(() => {
    void signOut(toast).then((signedOut) => {
      if (signedOut) void navigate(PATHS.home);
    });
  }, [toast, navigate]);
}
