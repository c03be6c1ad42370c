import { useEffect, useState } from "react";
import { PATHS } from "../../shared/paths.ts";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardDescription, CardHeader } from "../../kit/Card.tsx";
import { cn } from "../../kit/cn.ts";
import { ACCOUNT_SERVICE_HOST } from "../../host/config.ts";
import { listenHostEvent } from "../../host/hostEvents.ts";
import { startRelay } from "../../host/session.ts";
import { authFailureMessage, readStartFailure } from "../../host/signInFailure.ts";
import { AUTH_CHANGED_EVENT } from "../../host/useSession.ts";

const TITLE = "text-desktop-lg leading-snug font-semibold tracking-tight text-text-primary";
const ADDRESS = cn(
  "min-w-0 flex-1 select-all break-all rounded-data bg-surface-editor px-1.5 py-0.5",
  "font-mono text-desktop-xs text-text-primary",
);

function SignInAddress({ address }: { address: string }) {
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(address);
      setCopied(true);
    } catch {
      // The address stays selectable for copying by hand.
    }
  };
  return (
    <div data-testid="sign-in-address" className="flex flex-col gap-1">
      <p className="text-desktop-xs text-text-secondary">
        Open this address in your browser to sign in:
      </p>
      <div className="flex items-start gap-2">
        <code className={ADDRESS}>{address}</code>
        <Button variant="secondary" size="sm" onClick={() => void copy()}>
          {copied ? "Copied" : "Copy"}
        </Button>
      </div>
    </div>
  );
}

export function SignInScreen() {
  const [error, setError] = useState<string | null>(null);
  const [address, setAddress] = useState<string | null>(null);
  const [opening, setOpening] = useState(false);

  // The browser step ends in the host: a failure there arrives as the sign-in status.
  useEffect(
    () =>
      listenHostEvent(AUTH_CHANGED_EVENT, ({ payload }) => {
        const message = authFailureMessage(payload);
        if (message === null) return;
        setError(message);
        setAddress(null);
      }),
    [],
  );

  const signIn = async () => {
    setError(null);
    setAddress(null);
    setOpening(true);
    const result = await startRelay(PATHS.home);
    setOpening(false);
    if (result.ok) return;
    const failure = readStartFailure(result.error.message);
    setError(failure.message);
    setAddress(failure.address);
  };

  return (
    <div className="flex min-h-full items-center justify-center p-desktop-lg">
      <Card className="w-full max-w-md">
        <CardHeader>
          <h1 className={TITLE}>Corvane by Aldrem Health</h1>
          <CardDescription className="mt-1">
            Sign in with your Aldrem account to generate synthetic patient populations.
          </CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-desktop-sm">
          <Button variant="primary" loading={opening} onClick={signIn}>
            {opening ? "Opening browser…" : "Sign in with Aldrem"}
          </Button>
          {error !== null && (
            <p role="alert" className="text-desktop-sm text-status-error">
              {error}
            </p>
          )}
          {address !== null && <SignInAddress address={address} />}
          <p className="text-desktop-xs text-text-tertiary">
            {"We'll open your default browser to "}
            <code>{ACCOUNT_SERVICE_HOST}</code>
            {" and finish the handshake here once you're signed in."}
          </p>
        </CardContent>
      </Card>
    </div>
  );
}
