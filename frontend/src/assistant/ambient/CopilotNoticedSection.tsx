import { useState } from "react";
import { Lightbulb, MoreHorizontal, X } from "lucide-react";
import { useNavigate } from "react-router";
import { Badge } from "../../kit/Badge.tsx";
import { Button } from "../../kit/Button.tsx";
import { useCopilotUiStore } from "../copilot/copilotUiStore.ts";
import { cutText } from "../transcript/cutText.ts";
import { useCorvaneSuggestionStore } from "./suggestionStore.ts";
import type { Suggestion, SuggestionCta } from "./types.ts";

const SHOWN = 3;
const TEXT_LIMIT = 90;

export const clipText = (text: string) => cutText(text, TEXT_LIMIT);

const SEVERITY_TAGS = { info: null, attention: "needs attention", urgent: "urgent" } as const;
const ICON_BUTTON =
  "rounded p-1 text-text-secondary hover:bg-text-secondary/10 hover:text-text-primary";

interface RowProps {
  suggestion: Suggestion;
  menuOpen: boolean;
  onMenu: (open: boolean) => void;
  onAct: () => void;
  onDismiss: () => void;
  onMute: () => void;
}

function NoticedRow({ suggestion, menuOpen, onMenu, onAct, onDismiss, onMute }: RowProps) {
  const { citation, severity, cta } = suggestion;
  const tag = SEVERITY_TAGS[severity];
  const tooltip = citation.detail ? `${citation.source} · ${citation.detail}` : citation.source;
  return (
    <li className="flex flex-col gap-1 rounded border border-border-subtle p-2">
      <p className="text-desktop-sm text-text-primary">{clipText(suggestion.text)}</p>
      <div className="flex flex-wrap items-center gap-1.5 text-desktop-xs text-text-secondary">
        <span title={tooltip}>
          {citation.source}
          {citation.detail ? ` · ${citation.detail}` : ""}
        </span>
        <Badge size="sm" variant="neutral">
          deterministic
        </Badge>
        {tag && (
          <Badge size="sm" variant={severity === "urgent" ? "danger" : "warning"}>
            {tag}
          </Badge>
        )}
      </div>
      <div className="relative flex items-center gap-1">
        <Button size="sm" variant="secondary" onClick={onAct}>
          {cta.label}
        </Button>
        <button
          type="button"
          className={ICON_BUTTON}
          aria-label="Dismiss suggestion"
          onClick={onDismiss}
        >
          <X size={14} aria-hidden />
        </button>
        <button
          type="button"
          className={ICON_BUTTON}
          aria-label="More"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={() => onMenu(!menuOpen)}
        >
          <MoreHorizontal size={14} aria-hidden />
        </button>
        {menuOpen && (
          <div
            role="menu"
            className="absolute top-full right-0 z-10 rounded border bg-surface-panel p-1 shadow"
          >
            <button
              type="button"
              role="menuitem"
              className="px-2 py-1 text-desktop-sm"
              onClick={onMute}
            >
              Don't suggest this
            </button>
          </div>
        )}
      </div>
    </li>
  );
}

/** The ambient suggestions above the copilot panel. */
export function CopilotNoticedSection() {
  const visible = useCorvaneSuggestionStore((state) => state.visibleSuggestions);
  const { accept, dismiss, suppressRule } = useCorvaneSuggestionStore((state) => state);
  const openWithSeed = useCopilotUiStore((state) => state.openWithSeed);
  const navigate = useNavigate();
  const [menuFor, setMenuFor] = useState<string | null>(null);
  if (visible.length === 0) return null;

  const carryOut = (cta: SuggestionCta | undefined) => {
    if (cta?.kind === "seed") openWithSeed({ prompt: cta.prompt, mode: cta.mode });
    else if (cta?.kind === "navigate") void navigate(cta.route);
  };
  const more = visible.length - SHOWN;
  return (
    <section aria-label="Noticed" className="flex flex-col gap-2 p-2">
      <h2 className="flex items-center gap-1.5 text-desktop-sm font-semibold text-text-primary">
        <Lightbulb size={14} aria-hidden />
        Noticed
      </h2>
      <ul className="flex flex-col gap-2">
        {visible.slice(0, SHOWN).map((suggestion) => (
          <NoticedRow
            key={suggestion.id}
            suggestion={suggestion}
            menuOpen={menuFor === suggestion.id}
            onMenu={(open) => setMenuFor(open ? suggestion.id : null)}
            onAct={() => carryOut(accept(suggestion.id))}
            onDismiss={() => dismiss(suggestion.id)}
            onMute={() => {
              setMenuFor(null);
              suppressRule(suggestion.ruleId);
            }}
          />
        ))}
      </ul>
      {more > 0 && <p className="text-desktop-xs text-text-secondary">+{more} more</p>}
    </section>
  );
}
