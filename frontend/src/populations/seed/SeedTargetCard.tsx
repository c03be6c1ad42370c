import { Button } from "../../kit/index.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { ProviderSelect } from "../schema/ProviderSelect.tsx";
import { TitledCard } from "../TitledCard.tsx";
import type { ConnectionTarget } from "./ConnectionStringField.tsx";
import { ConnectionTargetFields } from "./ConnectionTargetFields.tsx";

const DESCRIPTION = "Connect to the database you want to seed with synthetic data.";

export interface SeedTargetCardProps extends ConnectionTarget {
  busy: boolean;
  error: string | null;
  onConfigure: () => void;
}

/** The target database form of the seed page. */
export function SeedTargetCard({
  provider,
  onProviderChange,
  busy,
  error,
  onConfigure,
  ...fields
}: SeedTargetCardProps) {
  const blank = fields.connectionString.trim() === "";
  return (
    <TitledCard title="Target Database" description={DESCRIPTION}>
      <ConnectionTargetFields
        {...fields}
        providerField={
          <div className="flex w-48 flex-col gap-1.5">
            <span className="text-desktop-sm font-medium text-text-primary">Provider</span>
            <div data-testid="seed-provider">
              <ProviderSelect value={provider} onChange={onProviderChange} />
            </div>
          </div>
        }
        action={
          <Button disabled={busy || blank} onClick={onConfigure}>
            {busy ? "Configuring..." : "Configure Seed"}
          </Button>
        }
      >
        <MessageLine message={error} />
      </ConnectionTargetFields>
    </TitledCard>
  );
}
