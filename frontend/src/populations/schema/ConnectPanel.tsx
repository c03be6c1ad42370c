import { Button } from "../../kit/index.ts";
import type { ConnectionTarget } from "../seed/ConnectionStringField.tsx";
import { ConnectionTargetFields } from "../seed/ConnectionTargetFields.tsx";
import { ProviderSelect } from "./ProviderSelect.tsx";

export interface ConnectPanelProps extends ConnectionTarget {
  connecting: boolean;
  onConnect: () => void;
}

/** A live database: provider, connection string and "Connect". */
export function ConnectPanel({
  provider,
  onProviderChange,
  connecting,
  onConnect,
  ...fields
}: ConnectPanelProps) {
  return (
    <ConnectionTargetFields
      {...fields}
      providerField={
        <div className="w-44">
          <ProviderSelect value={provider} onChange={onProviderChange} />
        </div>
      }
      action={
        <Button
          loading={connecting}
          disabled={fields.connectionString.trim() === ""}
          onClick={onConnect}
        >
          Connect
        </Button>
      }
    />
  );
}
