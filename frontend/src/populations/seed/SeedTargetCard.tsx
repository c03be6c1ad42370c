import { Button } from "../../kit/index.ts";
import { MessageLine } from "../MessageLine.tsx";
import { ProviderSelect } from "../schema/ProviderSelect.tsx";
import { TitledCard } from "../TitledCard.tsx";
import {
  CONNECTION_STRING_NOTE,
  ConnectionStringField,
  type ConnectionTarget,
} from "./ConnectionStringField.tsx";

const DESCRIPTION = "Connect to the database you want to seed with synthetic data.";

export interface SeedTargetCardProps extends ConnectionTarget {
  busy: boolean;
  error: string | null;
  onConfigure: () => void;
}

/** The target database form of the seed page. */
export function SeedTargetCard({ busy, error, onConfigure, ...target }: SeedTargetCardProps) {
  const { provider, onProviderChange, connectionString, onConnectionStringChange } = target;
  const blank = connectionString.trim() === "";
  return (
    <TitledCard
      title="Target Database"
      description={DESCRIPTION}
      body={{ className: "flex flex-col gap-desktop-sm" }}
    >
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
      <MessageLine message={error} />
    </TitledCard>
  );
}
