import { useEffect, useState } from "react";
import { getSession, type SessionSnapshot } from "./session.ts";
import { listenHostEvent } from "./hostEvents.ts";

export type SessionState =
  | { status: "loading" }
  | { status: "signed-in"; session: SessionSnapshot }
  | { status: "signed-out" }
  | { status: "error"; message: string };

export interface UseSessionOptions {
  missingShellMeansSignedOut?: boolean;
}

export const AUTH_CHANGED_EVENT = "cloud-auth-changed";

export function useSession(options: UseSessionOptions = {}): SessionState {
  const missingShellMeansSignedOut = options.missingShellMeansSignedOut ?? false;
  const [state, setState] = useState<SessionState>({ status: "loading" });

  useEffect(() => {
    let active = true;

    const read = async () => {
      const result = await getSession({ missingShellMeansSignedOut });
      if (!active) return;
      if (!result.ok) setState({ status: "error", message: result.error.message });
      else if (result.value !== null) setState({ status: "signed-in", session: result.value });
      else setState({ status: "signed-out" });
    };
    void read();

    const unlisten = listenHostEvent(AUTH_CHANGED_EVENT, () => void read());

    return () => {
      active = false;
      unlisten();
    };
  }, [missingShellMeansSignedOut]);

  return state;
}
