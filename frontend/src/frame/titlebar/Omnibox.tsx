import { Search } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";

import { cn } from "../../kit/cn";
import { formatShortcutForPlatform } from "../../kit/chords/format";

export interface OmniboxProps {
  value?: string;
  onChange?: (value: string) => void;
  onSubmit?: (value: string) => void;
  className?: string;
}

/** The palette chord's key cap: "⌘K" until mounted, then the platform's form without spaces. */
function usePaletteKeyCap(): string {
  const [text, setText] = useState("⌘K");
  useEffect(() => {
    setText(formatShortcutForPlatform("mod+K").replace(/\s+/g, ""));
  }, []);
  return text;
}

/** The title bar's search field; shows the owner's text when it follows changes, else its own. */
export function Omnibox({ value, onChange, onSubmit, className }: OmniboxProps) {
  const [ownText, setOwnText] = useState("");
  const controlled = onChange !== undefined;
  const text = controlled ? (value ?? "") : ownText;
  const keyCap = usePaletteKeyCap();

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    onSubmit?.(text);
  };

  return (
    <form
      role="search"
      data-testid="titlebar-omnibox-container"
      data-shell-drag-region="false"
      onSubmit={submit}
      className={cn(
        "relative flex h-8 w-full min-w-[240px] max-w-[480px] items-center max-[480px]:hidden",
        "rounded-data border border-shell-border",
        "bg-surface-input/70 text-text-tertiary",
        "transition-colors duration-fast",
        "hover:border-border-default",
        "focus-within:border-shell-accent-current",
        "focus-within:text-text-secondary",
        className,
      )}
    >
      <Search
        size={14}
        strokeWidth={1.75}
        aria-hidden="true"
        className="pointer-events-none absolute left-2.5 shrink-0"
      />
      <input
        type="text"
        data-testid="titlebar-omnibox"
        data-shell-drag-region="false"
        aria-label="Search"
        placeholder="Search"
        autoComplete="off"
        spellCheck={false}
        value={text}
        onChange={(event) => {
          if (controlled) onChange(event.target.value);
          else setOwnText(event.target.value);
        }}
        className={cn(
          "h-full w-full min-w-0 bg-transparent px-14 text-center text-desktop-sm",
          "text-text-primary outline-none",
          "placeholder:text-text-tertiary",
        )}
      />
      <kbd
        data-testid="titlebar-omnibox-shortcut"
        className={cn(
          "pointer-events-none absolute right-2 rounded-[4px] border border-shell-border",
          "bg-surface-overlay/60 px-1.5 py-px font-mono text-desktop-xs",
          "tracking-wider text-text-tertiary",
        )}
      >
        {keyCap}
      </kbd>
    </form>
  );
}
