import { useId } from "react";
import type { SuggestionLevel } from "./types.ts";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../kit/Card.tsx";
import { useFocusAfterRemoval } from "../../kit/focusPlace.ts";

export interface SuggestionRuleRow {
  id: string;
  label: string;
  suppressed: boolean;
  reason?: "user" | "auto";
}

export interface SuggestionWording {
  modelRewordingActive: boolean;
  blockedReason?: string;
}

export interface AmbientSuggestionsSettingsProps {
  level: SuggestionLevel;
  onSetLevel: (level: SuggestionLevel) => void;
  rules: readonly SuggestionRuleRow[];
  onReEnable: (ruleId: string) => void;
  wording?: SuggestionWording;
}

export const DETERMINISTIC_WORDING_TEXT =
  "Suggestions use their deterministic wording on this machine.";

const LEVELS: readonly { id: SuggestionLevel; title: string; isDefault?: boolean; text: string }[] =
  [
    {
      id: "silent",
      title: "Silent",
      text: "Nothing is evaluated — no Noticed section, no card, no dot.",
    },
    {
      id: "quiet",
      title: "Quiet",
      isDefault: true,
      text: "Suggestions wait in the Noticed section until you look — no dot, no interruption.",
    },
    {
      id: "standard",
      title: "Standard",
      text: "Quiet, plus a single dot on the copilot toggle for time-sensitive suggestions.",
    },
  ];

const REASON_LABELS: Record<NonNullable<SuggestionRuleRow["reason"]>, string> = {
  user: "you muted this",
  auto: "auto-muted after repeated dismissals",
};

function wordingLine(wording: SuggestionWording): string {
  if (wording.modelRewordingActive) return "A model is rewording suggestions on this machine.";
  return wording.blockedReason || DETERMINISTIC_WORDING_TEXT;
}

/** How much the copilot may notice on its own, how it words it, and the rules it has muted. */
export function AmbientSuggestionsSettings({
  level,
  onSetLevel,
  rules,
  onReEnable,
  wording,
}: AmbientSuggestionsSettingsProps) {
  const name = useId();
  const muted = rules.filter((rule) => rule.suppressed);
  // Re-enabling removes the row and its button: the focus moves to the nearest control left.
  const leaving = useFocusAfterRemoval();
  return (
    <div className="flex flex-col gap-desktop-md">
      <Card>
        <CardHeader>
          <CardTitle>Suggestion noise</CardTitle>
          <CardDescription>
            How much the copilot is allowed to notice on its own, without being asked.
          </CardDescription>
        </CardHeader>
        <CardContent>
          <div
            role="radiogroup"
            aria-label="Suggestion noise level"
            className="flex flex-col gap-3"
          >
            {LEVELS.map((option) => (
              <label key={option.id} className="flex cursor-pointer items-start gap-3">
                <input
                  type="radio"
                  name={name}
                  value={option.id}
                  checked={option.id === level}
                  onChange={() => onSetLevel(option.id)}
                  aria-labelledby={`${name}-${option.id}-title`}
                  aria-describedby={`${name}-${option.id}`}
                  className="mt-1 accent-shell-accent"
                />
                <span className="flex flex-col gap-0.5">
                  <span
                    id={`${name}-${option.id}-title`}
                    className="text-desktop-sm font-medium text-text-primary"
                  >
                    {option.title}
                    {option.isDefault && " (default)"}
                  </span>
                  <span id={`${name}-${option.id}`} className="text-desktop-sm text-text-secondary">
                    {option.text}
                  </span>
                </span>
              </label>
            ))}
          </div>
        </CardContent>
      </Card>
      {wording && (
        <Card>
          <CardHeader>
            <CardTitle>Suggestion wording</CardTitle>
            <CardDescription>
              What the copilot notices is always determined by rules on this machine. A model may
              only reword what those rules already found — never what they found, or how much it
              matters.
            </CardDescription>
          </CardHeader>
          <CardContent>
            <p data-testid="suggestion-wording" className="text-desktop-sm text-text-primary">
              {wordingLine(wording)}
            </p>
          </CardContent>
        </Card>
      )}
      <Card>
        <CardHeader>
          <CardTitle>Muted suggestions</CardTitle>
          <CardDescription>
            Every rule the copilot has stopped suggesting, and why. Re-enable any of them at any
            time.
          </CardDescription>
        </CardHeader>
        <CardContent>
          {muted.length === 0 ? (
            <p className="text-desktop-sm text-text-secondary">No suggestions muted.</p>
          ) : (
            <ul
              aria-label="Muted suggestions"
              className="flex flex-col divide-y divide-shell-border"
            >
              {muted.map((rule) => (
                <li key={rule.id} className="flex items-center justify-between gap-4 py-2">
                  <span className="flex min-w-0 flex-col">
                    <span className="text-desktop-sm text-text-primary">{rule.label}</span>
                    {rule.reason && (
                      <span className="text-desktop-xs text-text-secondary">
                        {REASON_LABELS[rule.reason]}
                      </span>
                    )}
                  </span>
                  <Button
                    variant="secondary"
                    size="sm"
                    aria-label={`Re-enable ${rule.label}`}
                    onClick={(event) => {
                      leaving(event.currentTarget);
                      onReEnable(rule.id);
                    }}
                  >
                    Re-enable
                  </Button>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </div>
  );
}
