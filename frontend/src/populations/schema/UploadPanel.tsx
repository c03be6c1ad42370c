import { useRef, type ChangeEvent, type DragEvent } from "react";

import { Button, CONTROL_FOCUS, Textarea, cn } from "../../kit/index.ts";
import { ProviderSelect, type ProviderChoice } from "./ProviderSelect.tsx";

export const DDL_PLACEHOLDER = [
  "CREATE TABLE patients (",
  "  id SERIAL PRIMARY KEY,",
  "  first_name VARCHAR(100) NOT NULL",
  ");",
].join("\n");

export const DDL_FILE_TYPES = ".sql,.ddl,.txt";

export interface UploadPanelProps extends ProviderChoice {
  ddl: string;
  onDdlChange: (ddl: string) => void;
  parsing: boolean;
  onIngest: () => void;
  warnings: readonly string[];
}

/** A file's text as UTF-8; a file that cannot be read leaves the text as it is. */
function readFileInto(file: File | undefined, onText: (text: string) => void) {
  if (file === undefined) return;
  file.text().then(onText, () => {});
}

/** A DDL script, pasted, dropped or chosen from a file, and "Ingest schema". */
export function UploadPanel({
  provider,
  onProviderChange,
  ddl,
  onDdlChange,
  parsing,
  onIngest,
  warnings,
}: UploadPanelProps) {
  const fileInput = useRef<HTMLInputElement | null>(null);

  const onFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    readFileInto(event.target.files?.[0], onDdlChange);
    // The same file can be chosen again.
    event.target.value = "";
  };

  // Files dropped on the text area replace the text instead of being opened by the web view.
  const onDragOver = (event: DragEvent<HTMLTextAreaElement>) => {
    if (event.dataTransfer.types.includes("Files")) event.preventDefault();
  };
  const onDrop = (event: DragEvent<HTMLTextAreaElement>) => {
    const files = event.dataTransfer.files;
    if (files.length === 0) return;
    event.preventDefault();
    readFileInto(files[0], onDdlChange);
  };

  return (
    <div className="flex flex-col gap-3">
      <p className="text-desktop-sm text-text-secondary">
        Paste or drop a SQL <strong className="text-text-primary">CREATE TABLE</strong> script —
        Corvane parses it into a schema and generates FK-safe data that matches it. PostgreSQL and
        SQL Server.
      </p>
      <div className="flex items-center gap-3">
        <div className="w-40">
          <ProviderSelect value={provider} onChange={onProviderChange} size="sm" />
        </div>
        <button
          type="button"
          onClick={() => fileInput.current?.click()}
          className={cn(
            "rounded-data text-desktop-sm text-accent-current underline-offset-2 hover:underline",
            CONTROL_FOCUS,
          )}
        >
          Choose a .sql file
        </button>
        <input
          ref={fileInput}
          type="file"
          accept={DDL_FILE_TYPES}
          hidden
          data-testid="ddl-file"
          onChange={onFileChosen}
        />
      </div>
      <Textarea
        data-testid="ddl-input"
        aria-label="DDL script"
        value={ddl}
        onChange={(event) => onDdlChange(event.target.value)}
        onDragOver={onDragOver}
        onDrop={onDrop}
        placeholder={DDL_PLACEHOLDER}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        rows={10}
        className="font-mono text-desktop-xs"
      />
      <div>
        <Button loading={parsing} disabled={ddl.trim() === ""} onClick={onIngest}>
          Ingest schema
        </Button>
      </div>
      {warnings.length > 0 && (
        <ul className="flex flex-col gap-1 text-desktop-xs text-status-warning">
          {warnings.map((warning, index) => (
            <li key={index}>{`⚠ ${warning}`}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
