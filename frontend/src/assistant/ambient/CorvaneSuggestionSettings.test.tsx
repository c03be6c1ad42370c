import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { afterDismissal } from "./records.ts";
import { CORVANE_AMBIENT_RULES, CORVANE_RULE_LABELS } from "./rules.ts";
import { corvaneSuggestionStore } from "./suggestionStore.ts";
import { kvStore } from "../../host/kvStore.ts";
import { ambientKey, ambientRuleKey } from "../../host/storageKeys.ts";
import { AmbientSuggestionsSettings } from "./AmbientSuggestionsSettings.tsx";
import { CorvaneSuggestionSettings } from "./CorvaneSuggestionSettings.tsx";

/** A rule record after two dismissals an hour apart: muted by the engine. */
function autoMuted() {
  const now = Date.now();
  return afterDismissal(afterDismissal({ state: "active", recentDismissals: [] }, now), now + 3e6);
}

const muted = () => screen.getByText("Muted suggestions").closest("[data-card]") as HTMLElement;

afterEach(() => {
  for (const { id } of CORVANE_AMBIENT_RULES) kvStore.remove(ambientRuleKey(id));
  kvStore.remove(ambientKey("level"));
  corvaneSuggestionStore().setState({ level: "quiet" });
});

describe("the Suggestions tab", () => {
  it("on a fresh installation checks Quiet, the default, and lists nothing muted", () => {
    render(<CorvaneSuggestionSettings />);
    const group = screen.getByRole("radiogroup", { name: "Suggestion noise level" });
    const options = within(group).getAllByRole("radio");
    expect(options.map((option) => option.closest("label")?.textContent)).toEqual([
      expect.stringMatching(/^Silent/),
      expect.stringMatching(/^Quiet \(default\)Suggestions wait/),
      expect.stringMatching(/^Standard/),
    ]);
    expect(within(group).getByRole("radio", { name: "Quiet (default)" })).toBeChecked();
    expect(within(muted()).getByText("No suggestions muted.")).toBeInTheDocument();
    expect(screen.getByTestId("suggestion-wording")).toHaveTextContent(
      "No measured AI host evidence yet — suggestions use their deterministic wording.",
    );
  });

  it("stores the level chosen", async () => {
    render(<CorvaneSuggestionSettings />);
    await userEvent.click(screen.getByRole("radio", { name: "Standard" }));
    expect(screen.getByRole("radio", { name: "Standard" })).toBeChecked();
    expect(corvaneSuggestionStore().getState().level).toBe("standard");
  });

  it("lists muted rules with their reasons, and a re-enabled one goes at once", async () => {
    kvStore.set(ambientRuleKey("WATCH-F03"), autoMuted());
    corvaneSuggestionStore().getState().suppressRule("WATCH-F04");
    render(<CorvaneSuggestionSettings />);
    const rows = within(muted()).getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      "Seed dry-run found FK violationsauto-muted after repeated dismissalsRe-enable",
      "Unseeded population from a prior schemayou muted thisRe-enable",
    ]);

    await userEvent.click(
      screen.getByRole("button", { name: "Re-enable Seed dry-run found FK violations" }),
    );
    expect(within(muted()).getAllByRole("listitem")).toHaveLength(1);
    expect(corvaneSuggestionStore().getState().ruleState("WATCH-F03").state).toBe("active");
  });
});

describe("re-enabling from the keyboard", () => {
  const LABELS = [
    "Generation job failed or finished with errors",
    "Seed dry-run found FK violations",
    "Unseeded population from a prior schema",
  ];
  const reEnable = (label: string) => screen.getByRole("button", { name: `Re-enable ${label}` });

  // The rules muted, the one re-enabled, the control that has the focus afterwards.
  it.each<[string, string[], string, () => HTMLElement]>([
    ["the first of three", LABELS, LABELS[0], () => reEnable(LABELS[1])],
    ["the middle one", LABELS, LABELS[1], () => reEnable(LABELS[2])],
    ["the last of three", LABELS, LABELS[2], () => reEnable(LABELS[1])],
    // Nothing left in the list: the nearest control before it, the level group's tab stop.
    [
      "the only one",
      [LABELS[1]],
      LABELS[1],
      () => screen.getByRole("radio", { name: "Quiet (default)" }),
    ],
  ])(
    "%s moves the focus to the nearest control left",
    async (_name, mutedLabels, chosen, after) => {
      for (const { id } of CORVANE_AMBIENT_RULES) {
        if (mutedLabels.includes(CORVANE_RULE_LABELS[id] ?? id))
          corvaneSuggestionStore().getState().suppressRule(id);
      }
      render(<CorvaneSuggestionSettings />);
      act(() => reEnable(chosen).focus());
      await userEvent.keyboard("{Enter}");
      expect(screen.queryByRole("button", { name: `Re-enable ${chosen}` })).toBeNull();
      expect(after()).toHaveFocus();
    },
  );

  it("leaves the focus alone when a click did not give it to the button", async () => {
    corvaneSuggestionStore().getState().suppressRule("WATCH-F03");
    render(<CorvaneSuggestionSettings />);
    fireEvent.click(reEnable(LABELS[1]));
    expect(document.activeElement).toBe(document.body);
  });
});

describe("AmbientSuggestionsSettings' wording line", () => {
  it.each([
    [{ modelRewordingActive: true, blockedReason: "x" }, "A model is rewording suggestions"],
    [{ modelRewordingActive: false, blockedReason: "Blocked here." }, "Blocked here."],
    [{ modelRewordingActive: false }, "Suggestions use their deterministic wording on this"],
  ])("with %j reads %j", (wording, line) => {
    render(
      <AmbientSuggestionsSettings
        level="silent"
        onSetLevel={() => {}}
        rules={[{ id: "R", label: "R", suppressed: true }]}
        onReEnable={() => {}}
        wording={wording}
      />,
    );
    expect(screen.getByTestId("suggestion-wording")).toHaveTextContent(line);
    expect(within(muted()).getByRole("listitem")).toHaveTextContent(/^RRe-enable$/);
  });

  it("is left out without a wording state", () => {
    render(
      <AmbientSuggestionsSettings
        level="quiet"
        onSetLevel={() => {}}
        rules={[]}
        onReEnable={() => {}}
      />,
    );
    expect(screen.queryByText("Suggestion wording")).not.toBeInTheDocument();
  });
});
