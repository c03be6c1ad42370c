import { BridgeIndicator } from "../bridge/BridgeIndicator";
import { SignInScreen } from "../host/SignInScreen";
import { useSession } from "../host/useSession";

// Until the population home page lands: the sign-in screen when signed out, else who is signed
// in; whether the Bridge answers either way.
export function HomePage() {
  const session = useSession();
  if (session.status === "loading") return <main aria-busy="true" />;
  if (session.status === "signed-out") {
    return (
      <>
        <SignInScreen />
        <footer className="fixed inset-x-0 bottom-6 flex justify-center">
          <BridgeIndicator />
        </footer>
      </>
    );
  }
  return (
    <main className="flex flex-col gap-desktop-sm p-desktop-lg">
      <h1 className="ah-text-title">Corvane</h1>
      {session.status === "signed-in" && (
        <p data-testid="signed-in-as" className="text-desktop-sm text-text-secondary">
          Signed in as {session.session.user.email}
        </p>
      )}
      {session.status === "error" && (
        <p role="alert" className="text-desktop-sm text-status-error">
          {session.message}
        </p>
      )}
      <BridgeIndicator />
    </main>
  );
}
