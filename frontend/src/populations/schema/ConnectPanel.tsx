import { Button } from "../../kit/index.ts";
import { CONNECTION_STRING_NOTE, ConnectionStringField } from "../seed/ConnectionStringField.tsx";
import type { DatabaseProvider } from "../types.ts";
import { ProviderSelect } from "./ProviderSelect.tsx";

export interface ConnectPanelProps {
  provider: DatabaseProvider;
  onProviderChange: (provider: DatabaseProvider) => void;
  connectionString: string;
  onConnectionStringChange: (value: string) => void;
  connecting: boolean;
  onConnect: () => void;
}

/** A live database: provider, connection string and "Connect". */
export function ConnectPanel({
  provider,
  onProviderChange,
  connectionString,
  onConnectionStringChange,
  connecting,
  onConnect,
}: ConnectPanelProps) {
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-end gap-3">
        <div className="w-44">
          <ProviderSelect value={provider} onChange={onProviderChange} />
        </div>
        <ConnectionStringField
          value={connectionString}
          onChange={onConnectionStringChange}
          showNote={false}
          className="min-w-64 flex-1"
        />
        <Button loading={connecting} disabled={connectionString.trim() === ""} onClick={onConnect}>
          Connect
        </Button>
      </div>
      <p className="text-desktop-xs text-text-tertiary">{CONNECTION_STRING_NOTE}</p>
    </div>
  );
}
