import { Search } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { cn } from "../cn";
import { Input } from "../Input";
import { Modal } from "../Modal";
import { useShortcut } from "./ChordContext";
import { Kbd } from "./Kbd";
import type { ChordBinding, ChordScope } from "./registry";

export interface ShortcutCheatsheetProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  chords: readonly ChordBinding[];
  className?: string;
}

const GROUPS: { scope: ChordScope; title: string }[] = [
  { scope: "global", title: "Global" },
  { scope: "surface", title: "This surface" },
];

function matchesFilter(binding: ChordBinding, query: string): boolean {
  return binding.label.toLowerCase().includes(query) || binding.chord.toLowerCase().includes(query);
}

/** The dialog that lists the registered chords by scope, with a filter. */
export function ShortcutCheatsheet({
  open,
  onOpenChange,
  chords,
  className,
}: ShortcutCheatsheetProps) {
  const [filter, setFilter] = useState("");
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) setFilter("");
  }, [open]);

  // Escape first clears the filter, before the dialog's own Escape listener sees the press.
  useShortcut(
    {
      chord: "escape",
      scope: "layer",
      capture: true,
      anyModifiers: true,
      handler: () => setFilter(""),
    },
    open && filter !== "",
  );

  const query = filter.trim().toLowerCase();
  const groups = GROUPS.map((group) => ({
    ...group,
    rows: chords.filter((b) => b.scope === group.scope && matchesFilter(b, query)),
  })).filter((group) => group.rows.length > 0);

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title="Keyboard shortcuts"
      className={className}
      onOpenAutoFocus={(event: Event) => {
        event.preventDefault();
        inputRef.current?.focus();
      }}
    >
      <Input
        ref={inputRef}
        inputSize="sm"
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
        placeholder="Filter shortcuts…"
        aria-label="Filter shortcuts"
        leftIcon={<Search size={14} aria-hidden="true" />}
      />
      <div className="mt-4 flex max-h-[60vh] flex-col gap-4 overflow-y-auto">
        {groups.length === 0 ? (
          <p className="py-6 text-center text-desktop-sm text-text-tertiary">No shortcuts match.</p>
        ) : (
          groups.map((group) => (
            <section key={group.scope} aria-label={group.title}>
              <h3
                className={cn(
                  "mb-1 text-desktop-xs font-semibold uppercase tracking-[0.16em]",
                  "text-text-tertiary",
                )}
              >
                {group.title}
              </h3>
              <ul className="flex flex-col">
                {group.rows.map((binding, index) => (
                  <li
                    key={`${binding.testId}-${index}`}
                    data-testid={binding.testId}
                    className={cn(
                      "flex items-center justify-between gap-3 rounded-data",
                      "px-2 py-1.5 text-desktop-sm text-text-primary",
                    )}
                  >
                    <span className="min-w-0 truncate">{binding.label}</span>
                    <Kbd chord={binding.chord} />
                  </li>
                ))}
              </ul>
            </section>
          ))
        )}
      </div>
    </Modal>
  );
}
