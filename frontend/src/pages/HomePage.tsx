import { restartBridge } from "../bridge/restart.ts";
import { BridgeOffline } from "../frame/BridgeOffline.tsx";
import { hasShellGlobal } from "../host/invoke.ts";
import { reloadPage } from "../host/reload.ts";
import { useKeyringPrompt } from "../host/useKeyringPrompt.ts";
import { SignInScreen } from "./signIn/SignInScreen.tsx";
import { useSession } from "../host/useSession.ts";
import { EmptyState } from "../kit/EmptyState.tsx";
import { CorvanePane } from "../populations/home/CorvanePane.tsx";

const SESSION_OPTIONS = { missingShellMeansSignedOut: true };
const KEYRING_WAITS =
  "Your keyring is locked. Unlock it in the password prompt your desktop shows to continue.";

async function startBridge(): Promise<void> {
  if (await restartBridge()) reloadPage();
}

/** "/": the session check, then the sign-in screen or the population pane. */
export function HomePage() {
  // Listens before the session check starts, which may be what waits for the prompt.
  const keyringWaits = useKeyringPrompt();
  const session = useSession(SESSION_OPTIONS);
  switch (session.status) {
    case "loading":
      return (
        <div className="flex min-h-full flex-col items-center justify-center">
          <EmptyState title="Loading" description="Checking your session…" />
          <p
            role="status"
            className="max-w-[24rem] text-center text-desktop-sm text-text-secondary"
          >
            {keyringWaits ? KEYRING_WAITS : ""}
          </p>
        </div>
      );
    case "error":
      return (
        <div className="flex min-h-full items-center justify-center">
          <BridgeOffline
            appName="Corvane"
            description={session.message}
            onStartBridge={hasShellGlobal() ? () => void startBridge() : undefined}
            onRetry={reloadPage}
          />
        </div>
      );
    case "signed-out":
      return <SignInScreen />;
    case "signed-in":
      return (
        <div className="h-full overflow-hidden">
          <CorvanePane />
        </div>
      );
  }
}
