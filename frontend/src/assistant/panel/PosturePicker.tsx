import {
  Check,
  ChevronDown,
  Compass,
  MessageCircle,
  Play,
  Search,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";

import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { cn } from "../../kit/cn.ts";
import { Icon } from "../../kit/Icon.tsx";
import { VANTRY_POSTURES, type VantryPosture } from "../types.ts";
import type { PostureAvailability } from "./availability.ts";
import { POSTURE_TEXT } from "./postures.ts";

const ICONS: Record<VantryPosture, LucideIcon> = {
  ask: MessageCircle,
  explain: Search,
  guide: Compass,
  run: Play,
};

export interface PosturePickerProps {
  posture: VantryPosture;
  availability: Readonly<Record<VantryPosture, PostureAvailability>>;
  onChoose: (posture: VantryPosture) => void;
}

/** The button that shows the posture and opens the list of the four to choose from. */
export function PosturePicker({ posture, availability, onChoose }: PosturePickerProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement | null>(null);
  const list = useRef<HTMLUListElement | null>(null);
  const options = () => [...(list.current?.querySelectorAll<HTMLElement>("[role=option]") ?? [])];

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  useShortcut({ chord: "escape", scope: "surface", handler: close }, open);

  useEffect(() => {
    if (!open) return undefined;
    const selected = VANTRY_POSTURES.indexOf(posture);
    options()[Math.max(0, selected)]?.focus();
    const onPointerDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!list.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("mousedown", onPointerDown);
    return () => document.removeEventListener("mousedown", onPointerDown);
    // Focus moves only when the list opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const onButtonKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    setOpen(true);
  };

  const onListKeyDown = (event: KeyboardEvent) => {
    const all = options();
    const at = all.indexOf(document.activeElement as HTMLElement);
    const count = all.length;
    const next: Record<string, number> = {
      ArrowDown: (at + 1) % count,
      ArrowUp: (at - 1 + count) % count,
      Home: 0,
      End: count - 1,
    };
    const target = next[event.key];
    if (target === undefined) return;
    event.preventDefault();
    all[target]?.focus();
  };

  const choose = (chosen: VantryPosture) => {
    if (!availability[chosen].available) return;
    onChoose(chosen);
    close();
  };

  const { label } = POSTURE_TEXT[posture];
  return (
    <div className="relative">
      <button
        ref={button}
        type="button"
        aria-label={`Vantry posture: ${label}`}
        aria-haspopup="listbox"
        aria-expanded={open}
        className="flex items-center gap-1 rounded-md px-2 py-1 text-desktop-sm text-text-primary hover:bg-surface-overlay"
        onClick={() => setOpen((value) => !value)}
        onKeyDown={onButtonKeyDown}
      >
        <Icon icon={ICONS[posture]} size="sm" />
        {label}
        <Icon icon={ChevronDown} size="sm" />
      </button>
      {open ? (
        <ul
          ref={list}
          role="listbox"
          aria-label="Vantry posture"
          className="absolute left-0 z-10 mt-1 w-72 rounded-md border border-border-default bg-surface-overlay p-1 shadow-console-md"
          onKeyDown={onListKeyDown}
        >
          {VANTRY_POSTURES.map((option) => {
            const state = availability[option];
            const text = POSTURE_TEXT[option];
            return (
              <li
                key={option}
                role="option"
                tabIndex={-1}
                aria-selected={option === posture}
                aria-disabled={!state.available}
                data-code={state.code}
                className={cn(
                  "flex cursor-pointer gap-2 rounded px-2 py-1.5 focus:bg-surface-input focus:outline-none",
                  !state.available && "cursor-not-allowed opacity-70",
                )}
                onClick={() => choose(option)}
                onKeyDown={(event) => {
                  if (event.key === "Enter" || event.key === " ") {
                    event.preventDefault();
                    choose(option);
                  }
                }}
              >
                <Icon icon={ICONS[option]} size="sm" className="mt-0.5 text-text-secondary" />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="text-desktop-sm text-text-primary">
                    {text.label}
                    {!state.available ? (
                      <span className="ml-2 text-desktop-xs text-status-warning">Unavailable</span>
                    ) : null}
                  </span>
                  <span className="text-desktop-xs text-text-secondary">
                    {state.available ? text.hint : state.reason}
                  </span>
                  {!state.available && state.remedyLabel ? (
                    <span className="text-desktop-xs text-text-tertiary">{state.remedyLabel}</span>
                  ) : null}
                </span>
                {option === posture ? (
                  <Icon icon={Check} size="sm" aria-label="Selected" aria-hidden={false} />
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
    </div>
  );
}
