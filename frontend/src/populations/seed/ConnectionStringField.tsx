import { Eye, EyeOff } from "lucide-react";
import { useId, useState } from "react";

import { CONTROL_FOCUS, Icon, Input, cn } from "../../kit/index.ts";
import type { ProviderChoice } from "../schema/ProviderSelect.tsx";

export const CONNECTION_STRING_NOTE =
  "Kept in memory for this session and sent only to the local Aldrem Bridge — Corvane does not " +
  "write it to disk.";

/** A form's target database, held by its caller. */
export interface ConnectionTarget extends ProviderChoice {
  connectionString: string;
  onConnectionStringChange: (value: string) => void;
}

export interface ConnectionStringFieldProps {
  value: string;
  onChange: (value: string) => void;
  showNote?: boolean;
  className?: string;
}

/** A masked connection-string input; the value stays with the caller and is stored nowhere. */
export function ConnectionStringField({
  value,
  onChange,
  showNote = true,
  className,
}: ConnectionStringFieldProps) {
  const id = useId();
  const [revealed, setRevealed] = useState(false);
  return (
    <div className={cn("flex w-full flex-col gap-1.5", className)}>
      <label htmlFor={id} className="text-desktop-sm font-medium text-text-primary">
        Connection String
      </label>
      <div className="relative">
        <Input
          id={id}
          type={revealed ? "text" : "password"}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          placeholder="Host=localhost;Database=hospital;…"
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          data-lpignore="true"
          data-1p-ignore="true"
          data-bwignore="true"
          className="pr-10 font-mono"
        />
        <button
          type="button"
          aria-label={revealed ? "Hide connection string" : "Show connection string"}
          aria-pressed={revealed}
          onClick={() => setRevealed((shown) => !shown)}
          className={cn(
            "absolute right-1 top-1/2 flex size-8 -translate-y-1/2 items-center justify-center",
            "rounded-data text-text-tertiary hover:bg-surface-overlay hover:text-text-primary",
            CONTROL_FOCUS,
          )}
        >
          <Icon icon={revealed ? EyeOff : Eye} />
        </button>
      </div>
      {showNote && <p className="text-desktop-xs text-text-tertiary">{CONNECTION_STRING_NOTE}</p>}
    </div>
  );
}
