import { Search } from "lucide-react";
import { useId, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { cn } from "../../kit/cn.ts";
import { Modal, useModalLayer } from "../../kit/Modal.tsx";
import { PaletteLegend } from "./PaletteLegend.tsx";
import { PaletteRow, paletteRowId } from "./PaletteRow.tsx";
import {
  emptyListText,
  filterCommands,
  MODE_CHIPS,
  parsePaletteQuery,
  type PaletteCommand,
} from "./paletteQuery.ts";

export type { PaletteCommand, PaletteCommandMode } from "./paletteQuery.ts";

export interface CommandPaletteProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  commands: readonly PaletteCommand[];
  placeholder?: string;
}

/** Blurs the page under the modal's scrim; drawn in the modal's layer, beneath the dialog. */
function BlurredBackdrop() {
  const layer = useModalLayer();
  if (layer === null) return null;
  return createPortal(
    <div aria-hidden className="pointer-events-none fixed inset-0 z-overlay backdrop-blur-sm" />,
    layer,
  );
}

export function CommandPalette({
  open,
  onOpenChange,
  commands,
  placeholder = "Type a command…",
}: CommandPaletteProps) {
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  // The list as it was at opening: rows rebuilt while it is open (recents ranked again, entries
  // that arrived since) would move under the pointer and the selection.
  const [shown, setShown] = useState(commands);
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setQuery("");
      setSelected(0);
      setShown(commands);
    }
  }

  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const { mode, search } = parsePaletteQuery(query);
  const rows = useMemo(() => filterCommands(shown, { mode, search }), [shown, mode, search]);

  // A shrunken list moves the selection to its last row.
  const last = Math.max(0, rows.length - 1);
  if (selected > last) setSelected(last);
  const active = Math.min(selected, last);
  const activeRow = rows.at(active);

  // With a mode, Escape clears the query instead of closing; the dialog does not see that press.
  useShortcut(
    {
      chord: "escape",
      scope: "layer",
      capture: true,
      anyModifiers: true,
      handler: () => setQuery(""),
    },
    open && mode !== null,
  );

  const run = (command: PaletteCommand) => {
    onOpenChange(false);
    queueMicrotask(() => command.onRun());
  };

  const moveTo = (index: number) => {
    setSelected(index);
    listRef.current?.children.item(index)?.scrollIntoView?.({ block: "nearest" });
  };

  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (event.nativeEvent.isComposing) return;
    const count = rows.length;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (count === 0) return;
      moveTo((active + (event.key === "ArrowDown" ? 1 : count - 1)) % count);
    } else if (event.key === "Enter" && activeRow !== undefined) {
      event.preventDefault();
      run(activeRow);
    }
  };

  const listed = mode !== "help";
  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      srTitle="Command palette"
      description="Type a command to run, or use arrow keys to browse."
      size="xl"
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        inputRef.current?.focus();
      }}
      className="top-[15vh] max-h-[80vh] translate-y-0 p-4"
    >
      <BlurredBackdrop />
      <div onKeyDown={onKeyDown}>
        <div
          className={cn(
            "flex h-10 items-center gap-2 rounded-data px-3",
            "border border-border-default bg-surface-input",
          )}
        >
          <Search
            size={16}
            strokeWidth={1.75}
            aria-hidden
            className="shrink-0 text-text-tertiary"
          />
          {mode !== null && (
            <span
              className={cn(
                "shrink-0 rounded px-1.5 py-0.5 text-desktop-xs font-medium",
                "bg-accent-current/16",
                "text-shell-accent-current",
              )}
            >
              {MODE_CHIPS[mode]}
            </span>
          )}
          <input
            ref={inputRef}
            role="combobox"
            aria-label={placeholder}
            aria-autocomplete="list"
            aria-expanded={listed}
            aria-controls={listed ? listId : undefined}
            aria-activedescendant={
              listed && activeRow !== undefined ? paletteRowId(activeRow) : undefined
            }
            autoComplete="off"
            spellCheck={false}
            placeholder={placeholder}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            className={cn(
              "min-w-0 flex-1 bg-transparent text-desktop-sm text-text-primary outline-none",
              "placeholder:text-text-tertiary",
            )}
          />
        </div>
        {listed ? (
          <div className="mt-3 max-h-[320px] overflow-y-auto">
            <div ref={listRef} id={listId} role="listbox" aria-label="Commands">
              {rows.map((command, index) => (
                <PaletteRow
                  key={command.id}
                  command={command}
                  selected={index === active}
                  onSelect={() => setSelected(index)}
                  onRun={() => run(command)}
                />
              ))}
            </div>
            {rows.length === 0 && (
              <p className="px-2.5 py-6 text-center text-desktop-sm text-text-tertiary">
                {emptyListText(mode)}
              </p>
            )}
          </div>
        ) : (
          <PaletteLegend />
        )}
      </div>
    </Modal>
  );
}
