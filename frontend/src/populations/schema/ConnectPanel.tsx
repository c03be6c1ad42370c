import { Button } from "../../kit/index.ts";
import {
  CONNECTION_STRING_NOTE,
  ConnectionStringField,
  type ConnectionTarget,
} from "../seed/ConnectionStringField.tsx";
import { ProviderSelect } from "./ProviderSelect.tsx";

export interface ConnectPanelProps extends ConnectionTarget {
  connecting: boolean;
  onConnect: () => void;
}

/** A live database: provider, connection string and "Connect". */
export function ConnectPanel({ connecting, onConnect, ...target }: ConnectPanelProps) {
  const { provider, onProviderChange, connectionString, onConnectionStringChange } = target;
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
