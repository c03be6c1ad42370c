import { useState } from "react";
import { Button } from "../kit/Button.tsx";
import { Card, CardContent, CardDescription, CardHeader } from "../kit/Card.tsx";
import { ACCOUNT_SERVICE_HOST } from "./config.ts";
import { startRelay } from "./session.ts";

const TITLE = "text-desktop-lg leading-snug font-semibold tracking-tight text-text-primary";

export function SignInScreen() {
  const [error, setError] = useState<string | null>(null);
  const [opening, setOpening] = useState(false);

  const signIn = async () => {
    setError(null);
    setOpening(true);
    const result = await startRelay("/");
    setOpening(false);
    if (!result.ok) setError(result.error.message);
  };

  return (
    <div className="flex min-h-full items-center justify-center p-desktop-lg">
      <Card className="w-full max-w-md">
        <CardHeader>
          <h1 className={TITLE}>
            Corvane by Aldrem Health
          </h1>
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
