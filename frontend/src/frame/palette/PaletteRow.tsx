import { Kbd } from "../../kit/chords/Kbd.tsx";
import { cn } from "../../kit/cn.ts";
import type { PaletteCommand } from "./paletteQuery.ts";

export interface PaletteRowProps {
  command: PaletteCommand;
  selected: boolean;
  onSelect: () => void;
  onRun: () => void;
}

/** The element id of a command's row, the combo box's active descendant. */
export function paletteRowId(command: PaletteCommand): string {
  return `command-${command.id}`;
}

export function PaletteRow({ command, selected, onSelect, onRun }: PaletteRowProps) {
  return (
    <div
      id={paletteRowId(command)}
      role="option"
      aria-selected={selected}
      onPointerMove={onSelect}
      // Keep the focus in the input.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onRun}
      className={cn(
        "flex h-9 cursor-pointer select-none items-center gap-2.5 rounded-data",
        "px-2.5 text-desktop-sm text-text-secondary",
        selected && "bg-accent-current/12 text-text-primary",
      )}
    >
      {/* The icon's place is kept on every row, so that all labels start at one x. */}
      <span
        aria-hidden
        className="inline-flex size-4 shrink-0 items-center text-text-tertiary [&>svg]:size-4"
      >
        {command.icon}
      </span>
      <span data-slot="palette-label" className="min-w-0 flex-1 truncate">
        {command.label}
      </span>
      {command.hint !== undefined && (
        <span className="shrink-0 text-desktop-xs uppercase tracking-wider text-text-tertiary">
          {command.hint}
        </span>
      )}
      {command.shortcut !== undefined && <Kbd chord={command.shortcut} className="shrink-0" />}
    </div>
  );
}
