import { useId, useRef } from "react";
import { Button } from "../../kit/Button.tsx";
import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { Checkbox } from "../../kit/Checkbox.tsx";
import type { KeyPress } from "../../kit/chords/chordText.ts";
import { Kbd } from "../../kit/chords/Kbd.tsx";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import type { WelcomeShortcut } from "./welcome.ts";

/** Keys that keep working with meta or control alone while the welcome is open (clipboard, undo). */
const PASSING_KEYS = new Set(["c", "v", "x", "a", "z", "y"]);

/** Copy, paste, cut, select all, undo and redo: one of meta or control, no alt, shift only to redo. */
function isEditingChord(event: KeyPress): boolean {
  if (event.altKey || (event.metaKey && event.ctrlKey)) return false;
  const key = event.key.toLowerCase();
  return event.shiftKey ? key === "z" : PASSING_KEYS.has(key);
}

/** Whether the welcome stops a key press before page handlers and shortcut listeners see it. */
export function welcomeStopsKey(event: KeyPress): boolean {
  if (!event.metaKey && !event.ctrlKey) return false;
  return !isEditingChord(event);
}

export interface WelcomeFirstRun {
  steps: readonly string[];
  /** The "Use sample data" check box; left out when the welcome offers no sample data. */
  sampleData?: {
    description: string;
    checked: boolean;
    onCheckedChange: (checked: boolean) => void;
  };
  note?: string;
}

export interface WelcomeModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  eyebrow: string;
  title: string;
  description: string;
  shortcuts: readonly WelcomeShortcut[];
  primaryCtaLabel: string;
  onPrimaryCta: () => void;
  secondaryCtaLabel?: string;
  onSecondaryCta: () => void;
  firstRun?: WelcomeFirstRun;
}

function FirstRunBlock({ steps, sampleData, note }: WelcomeFirstRun) {
  const sampleDescriptionId = useId();
  return (
    <>
      <section className="mt-4 rounded-data border border-border-default p-4">
        <h3 className="text-desktop-sm font-semibold text-text-primary">Your first run</h3>
        <ol className="mt-2 list-decimal space-y-1 pl-5 text-desktop-sm text-text-secondary">
          {steps.map((step) => (
            <li key={step}>{step}</li>
          ))}
        </ol>
        {sampleData !== undefined && (
          <div className="mt-3">
            <Checkbox
              label="Use sample data"
              checked={sampleData.checked}
              onCheckedChange={(checked) => sampleData.onCheckedChange(checked === true)}
              aria-describedby={sampleDescriptionId}
            />
            <p id={sampleDescriptionId} className="mt-1 pl-6 text-desktop-xs text-text-tertiary">
              {sampleData.description}
            </p>
          </div>
        )}
      </section>
      {note !== undefined && <p className="mt-3 text-desktop-xs text-text-tertiary">{note}</p>}
    </>
  );
}

/** The first-run greeting. */
export function WelcomeModal({
  open,
  onOpenChange,
  eyebrow,
  title,
  description,
  shortcuts,
  primaryCtaLabel,
  onPrimaryCta,
  secondaryCtaLabel = "Skip for now",
  onSecondaryCta,
  firstRun,
}: WelcomeModalProps) {
  const primaryRef = useRef<HTMLButtonElement>(null);
  const descriptionId = useId();

  // Holds the chords with meta or control, so that no page handler or shortcut sees them; their
  // default action stays.
  useShortcut(
    {
      chord: "mod+any",
      scope: "layer",
      capture: true,
      keys: welcomeStopsKey,
      keepDefault: true,
      handler: () => {},
    },
    open,
  );

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      srTitle={title}
      aria-describedby={descriptionId}
      size="lg"
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        primaryRef.current?.focus();
      }}
    >
      <p className="text-desktop-xs font-semibold uppercase tracking-wider text-accent-current">
        {eyebrow}
      </p>
      {/* The dialog is named by its hidden title; this is the visible one. */}
      <h2 aria-hidden="true" className="mt-1 text-desktop-lg font-semibold text-text-primary">
        {title}
      </h2>
      <p id={descriptionId} className="mt-2 text-desktop-sm text-text-secondary">
        {description}
      </p>
      {firstRun !== undefined && <FirstRunBlock {...firstRun} />}
      {shortcuts.length > 0 && (
        <section className="mt-4 rounded-data bg-surface-editor p-3">
          <h3 className="text-desktop-xs font-semibold text-text-secondary">Keyboard shortcuts</h3>
          <ul className="mt-2 space-y-1">
            {shortcuts.map(({ label, shortcut }) => (
              <li
                key={label}
                className="flex items-center justify-between text-desktop-sm text-text-primary"
              >
                <span>{label}</span>
                <Kbd chord={shortcut} />
              </li>
            ))}
          </ul>
        </section>
      )}
      <ModalFooter className="justify-between">
        <Button variant="secondary" onClick={onSecondaryCta}>
          {secondaryCtaLabel}
        </Button>
        <Button ref={primaryRef} variant="primary" onClick={onPrimaryCta}>
          {primaryCtaLabel}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
