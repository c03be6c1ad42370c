import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it } from "vitest";
import { useCopilotUiStore } from "../copilot/copilotUiStore.ts";
import { clipText, CopilotNoticedSection } from "./CopilotNoticedSection.tsx";
import { corvaneSuggestionStore } from "./suggestionStore.ts";
import type { Suggestion } from "./types.ts";

function suggestion(id: string, change: Partial<Suggestion> = {}): Suggestion {
  return {
    id,
    fingerprint: id,
    ruleId: `R-${id}`,
    tier: 0,
    severity: "info",
    text: `Suggestion ${id}`,
    citation: { source: "seed dry-run", detail: "2 violations" },
    cta: { kind: "navigate", label: "Review", route: "/seed" },
    ...change,
  };
}

const show = (...list: Suggestion[]) =>
  corvaneSuggestionStore().setState({ visibleSuggestions: list });
const visibleIds = () =>
  corvaneSuggestionStore()
    .getState()
    .visibleSuggestions.map((s) => s.id);

function renderSection() {
  return render(
    <MemoryRouter initialEntries={["/schema"]}>
      <Routes>
        <Route path="/seed" element={<p>Seed page</p>} />
        <Route path="*" element={<CopilotNoticedSection />} />
      </Routes>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  show();
  useCopilotUiStore.setState({ open: false, seed: null });
});

describe("CopilotNoticedSection", () => {
  it("shows nothing without suggestions", () => {
    const { container } = renderSection();
    expect(container).toBeEmptyDOMElement();
  });

  it("shows the first three rows with their citation and tags, and how many more", () => {
    show(
      suggestion("a", { severity: "urgent" }),
      suggestion("b", { severity: "attention", citation: { source: "store", detail: "" } }),
      suggestion("c"),
      suggestion("d"),
    );
    renderSection();
    const rows = within(screen.getByRole("region", { name: "Noticed" })).getAllByRole("listitem");
    expect(rows.map((row) => row.querySelector("p")?.textContent)).toEqual([
      "Suggestion a",
      "Suggestion b",
      "Suggestion c",
    ]);
    expect(within(rows[0]!).getByText("urgent")).toBeInTheDocument();
    expect(within(rows[1]!).getByText("needs attention")).toBeInTheDocument();
    expect(within(rows[2]!).queryByText(/urgent|attention/)).toBeNull();
    expect(within(rows[0]!).getByTitle("seed dry-run · 2 violations")).toHaveTextContent(
      "seed dry-run · 2 violations",
    );
    expect(within(rows[1]!).getByTitle("store")).toHaveTextContent(/^store$/);
    expect(within(rows[2]!).getByText("deterministic")).toBeInTheDocument();
    expect(screen.getByText("+1 more")).toBeInTheDocument();
  });

  it.each([
    ["a".repeat(90), "a".repeat(90)],
    ["a".repeat(91), `${"a".repeat(89)}…`],
    [`${"a".repeat(88)}🚨🚨🚨`, `${"a".repeat(88)}🚨…`],
    [`${"a".repeat(80)}${"🚨".repeat(10)}`, `${"a".repeat(80)}${"🚨".repeat(10)}`],
  ])("cuts a text to 90 characters", (text, shown) => {
    expect(clipText(text)).toBe(shown);
  });

  it("follows a navigate action, dismisses, and mutes from the one open menu", async () => {
    const user = userEvent.setup();
    show(suggestion("a"), suggestion("b"), suggestion("c"));
    renderSection();
    await user.click(screen.getAllByRole("button", { name: "Dismiss suggestion" })[1]!);
    expect(visibleIds()).toEqual(["a", "c"]);

    const [firstMore, secondMore] = screen.getAllByRole("button", { name: "More" });
    await user.click(firstMore!);
    await user.click(secondMore!);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    await user.click(screen.getByRole("menuitem", { name: "Don't suggest this" }));
    expect(visibleIds()).toEqual(["a"]);
    expect(corvaneSuggestionStore().getState().ruleState("R-c")).toMatchObject({
      state: "suppressed",
    });

    await user.click(screen.getByRole("button", { name: "Review" }));
    expect(screen.getByText("Seed page")).toBeInTheDocument();
    expect(visibleIds()).toEqual([]);
  });

  it("opens the copilot with the prompt and posture of a seed action", async () => {
    const cta = {
      kind: "seed" as const,
      label: "Explain",
      prompt: "Explain job 7.",
      mode: "explain" as const,
    };
    show(suggestion("a", { cta }));
    renderSection();
    await userEvent.setup().click(screen.getByRole("button", { name: "Explain" }));
    expect(useCopilotUiStore.getState()).toMatchObject({
      open: true,
      seed: { prompt: "Explain job 7.", mode: "explain" },
    });
  });
});
