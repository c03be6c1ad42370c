import {
  Button,
  Card,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
} from "../../kit/index.ts";
import { ProviderSelect } from "../schema/ProviderSelect.tsx";
import type { DatabaseProvider } from "../types.ts";
import { CONNECTION_STRING_NOTE, ConnectionStringField } from "./ConnectionStringField.tsx";

export interface SeedTargetCardProps {
  provider: DatabaseProvider;
  onProviderChange: (provider: DatabaseProvider) => void;
  connectionString: string;
  onConnectionStringChange: (value: string) => void;
  busy: boolean;
  error: string | null;
  onConfigure: () => void;
}

/** The target database form of the seed page. */
export function SeedTargetCard({
  provider,
  onProviderChange,
  connectionString,
  onConnectionStringChange,
  busy,
  error,
  onConfigure,
}: SeedTargetCardProps) {
  const blank = connectionString.trim() === "";
  return (
    <Card>
      <CardHeader>
        <CardTitle>Target Database</CardTitle>
        <CardDescription className="mt-1">
          Connect to the database you want to seed with synthetic data.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-desktop-sm">
        <div className="flex flex-wrap items-end gap-desktop-sm">
          <div className="flex w-48 flex-col gap-1.5">
            <span className="text-desktop-sm font-medium text-text-primary">Provider</span>
            <div data-testid="seed-provider">
              <ProviderSelect value={provider} onChange={onProviderChange} />
            </div>
          </div>
          <ConnectionStringField
            value={connectionString}
            onChange={onConnectionStringChange}
            showNote={false}
            className="min-w-64 flex-1"
          />
          <Button disabled={busy || blank} onClick={onConfigure}>
            {busy ? "Configuring..." : "Configure Seed"}
          </Button>
        </div>
        <p className="text-desktop-xs text-text-tertiary">{CONNECTION_STRING_NOTE}</p>
        {error !== null && (
          <p role="alert" className="text-desktop-sm text-status-error">
            {error}
          </p>
        )}
      </CardContent>
    </Card>
  );
}
