import type { ReactNode } from "react";
import { CONNECTION_STRING_NOTE, ConnectionStringField } from "./ConnectionStringField.tsx";

export interface ConnectionTargetFieldsProps {
  connectionString: string;
  onConnectionStringChange: (value: string) => void;
  /** The provider picker at the row's start. */
  providerField: ReactNode;
  /** The form's action at the row's end. */
  action: ReactNode;
  /** What stands under the note. */
  children?: ReactNode;
}

/** A target database row (provider, connection string, action) with the note on where it goes. */
export function ConnectionTargetFields({
  connectionString,
  onConnectionStringChange,
  providerField,
  action,
  children,
}: ConnectionTargetFieldsProps) {
  return (
    <div className="flex flex-col gap-desktop-sm">
      <div className="flex flex-wrap items-end gap-desktop-sm">
        {providerField}
        <ConnectionStringField
          value={connectionString}
          onChange={onConnectionStringChange}
          showNote={false}
          className="min-w-64 flex-1"
        />
        {action}
      </div>
      <p className="text-desktop-xs text-text-tertiary">{CONNECTION_STRING_NOTE}</p>
      {children}
    </div>
  );
}
