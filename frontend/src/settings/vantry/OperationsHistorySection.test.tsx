import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";

import type { EffectiveSettings, SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import { OperationsHistorySection } from "./OperationsHistorySection.tsx";
import { deferredOutcome, entry, settingsOf } from "./sectionFixtures.ts";
import type { HistoryHandlers, OperationsHistorySectionProps } from "./types.ts";
import { UNEXPECTED_FAILURE } from "./useSectionAction.ts";

// jsdom lacks what the list box uses to position and scroll itself.
beforeAll(() => {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

const OK = { success: true, message: "" };

const ENTRIES = [
  entry("agent.run.maxSteps", 5),
  entry("agent.run.maxWallClockSeconds", 90),
  entry("agent.run.maxConcurrentBackground", 1),
  entry("history.retentionDays", 30),
  entry("history.maxThreads", 60, { allowedRange: { minimum: 0, maximum: 100 } }),
];

function history(threadCount = 1): HistoryHandlers {
  return {
    scopeName: "Corvane",
    threadCount,
    onClear: vi.fn(async () => ({
      success: true,
      message: "Corvane conversation history cleared.",
    })),
    onExport: vi.fn(async () => OK),
  };
}

function renderSection(
  overrides: Partial<OperationsHistorySectionProps> = {},
  entries: SettingEntry[] = ENTRIES,
) {
  const props = {
    settings: settingsOf(entries),
    history: history(),
    onSetOperations: vi.fn(async () => ({ success: true, message: "Operations policy updated." })),
    onStopAllRuns: vi.fn(async () => ({ success: true, message: "0 background runs stopped." })),
    onExportSupportBundle: vi.fn(async () => OK),
    ...overrides,
  };
  const view = render(<OperationsHistorySection {...props} />);
  const rerender = (settings: EffectiveSettings) =>
    view.rerender(<OperationsHistorySection {...props} settings={settings} />);
  return { props, rerender };
}

const picker = (name: string) => screen.getByRole("combobox", { name });
const button = (name: string) => screen.getByRole("button", { name });
const PICKERS = [
  "Maximum steps",
  "Wall-clock limit",
  "Background concurrency",
  "Keep history",
  "Maximum conversations",
];
const BUTTONS = [
  "Save operations",
  "Stop all runs",
  "Clear Corvane history",
  "Export Corvane history",
  "Export redacted support bundle",
];

async function choose(user: ReturnType<typeof userEvent.setup>, name: string, option: string) {
  await user.click(picker(name));
  await user.click(screen.getByRole("option", { name: option }));
}

describe("OperationsHistorySection", () => {
  it("shows the settings' values and offers the permitted choices in order", async () => {
    const user = userEvent.setup();
    renderSection();
    expect(picker("Wall-clock limit")).toHaveTextContent("1.5 min");
    await user.click(picker("Maximum conversations"));
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual([
      "No persistence",
      "25 conversations",
      "50 conversations",
      "60 conversations",
      "100 conversations",
    ]);
  });

  it("sends nothing on a choice, the whole form on save and no settings on stop", async () => {
    const user = userEvent.setup();
    const { props } = renderSection();
    await choose(user, "Keep history", "7 days");
    await choose(user, "Maximum steps", "10 turns");
    await user.click(button("Stop all runs"));
    expect(await screen.findByText("0 background runs stopped.")).toBeInTheDocument();
    expect(props.onStopAllRuns).toHaveBeenCalledTimes(1);
    expect(props.onSetOperations).not.toHaveBeenCalled();

    await user.click(button("Save operations"));
    expect(props.onSetOperations).toHaveBeenCalledWith({
      maxSteps: 10,
      maxWallClockSeconds: 90,
      maxConcurrentBackground: 1,
      retentionDays: 7,
      maxThreads: 60,
    });
    expect(await screen.findByText("Operations policy updated.")).toBeInTheDocument();
  });

  const replaced = (key: string, value: number) =>
    ENTRIES.map((one) => (one.key === key ? { ...one, value } : one));
  const MEANWHILE = "Changed elsewhere meanwhile";

  it.each([
    {
      name: "a new revision alone keeps the choice",
      chosen: [["Maximum steps", "10 turns"]],
      reloaded: ENTRIES,
      shown: { "Maximum steps": "10 turns", "Keep history": "30 days" },
      line: null,
      sent: { maxSteps: 10, retentionDays: 30 },
    },
    {
      name: "another field changed elsewhere takes its new value and is named",
      chosen: [["Maximum steps", "10 turns"]],
      reloaded: replaced("history.retentionDays", 0),
      shown: { "Maximum steps": "10 turns", "Keep history": "This session only" },
      line: "Keep history is now This session only",
      sent: { maxSteps: 10, retentionDays: 0 },
    },
    {
      name: "the chosen field changed elsewhere keeps the choice and names the stored value",
      chosen: [["Maximum steps", "10 turns"]],
      reloaded: replaced("agent.run.maxSteps", 3),
      shown: { "Maximum steps": "10 turns" },
      line: "Maximum steps is now 3 turns",
      sent: { maxSteps: 10 },
    },
    {
      name: "a choice the reload stores as well leaves nothing unsaved",
      chosen: [["Maximum steps", "10 turns"]],
      reloaded: replaced("agent.run.maxSteps", 10),
      shown: { "Maximum steps": "10 turns" },
      line: null,
      sent: { maxSteps: 10 },
    },
    {
      name: "without a choice every field takes the reloaded value",
      chosen: [],
      reloaded: replaced("history.retentionDays", 90),
      shown: { "Maximum steps": "5 turns", "Keep history": "90 days" },
      line: null,
      sent: { maxSteps: 5, retentionDays: 90 },
    },
  ])("through a reload: $name", async ({ chosen, reloaded, shown, line, sent }) => {
    const user = userEvent.setup();
    const { props, rerender } = renderSection();
    for (const [name, option] of chosen) await choose(user, name, option);
    rerender(settingsOf(reloaded, {}, "r2"));
    for (const [name, text] of Object.entries(shown)) {
      expect(picker(name), name).toHaveTextContent(text);
    }
    const meanwhile = screen.queryByText(new RegExp(MEANWHILE));
    if (line === null) expect(meanwhile).toBeNull();
    else expect(meanwhile).toHaveTextContent(`${MEANWHILE}: ${line}.`);
    await user.click(button("Save operations"));
    expect(props.onSetOperations).toHaveBeenCalledWith(expect.objectContaining(sent));
  });

  it("no longer names a change once the choices are saved and reloaded", async () => {
    const user = userEvent.setup();
    const { rerender } = renderSection();
    await choose(user, "Maximum steps", "10 turns");
    rerender(settingsOf(replaced("history.retentionDays", 0), {}, "r2"));
    expect(screen.getByText(new RegExp(MEANWHILE))).toBeInTheDocument();
    rerender(
      settingsOf(
        [entry("agent.run.maxSteps", 10), ...replaced("history.retentionDays", 0).slice(1)],
        {},
        "r3",
      ),
    );
    expect(screen.queryByText(new RegExp(MEANWHILE))).toBeNull();
    expect(picker("Maximum steps")).toHaveTextContent("10 turns");
  });

  it("runs one action at a time: all controls wait for the outcome", async () => {
    const user = userEvent.setup();
    const answer = deferredOutcome();
    const { props } = renderSection({ onExportSupportBundle: vi.fn(() => answer.promise) });
    await user.click(button("Save operations"));
    expect(await screen.findByText("Operations policy updated.")).toBeInTheDocument();

    await user.click(button("Export redacted support bundle"));
    expect(screen.getByRole("status")).toHaveTextContent("");
    for (const name of BUTTONS) expect(button(name)).toBeDisabled();
    for (const name of PICKERS) expect(picker(name)).toBeDisabled();
    await user.click(button("Save operations"));
    expect(props.onSetOperations).toHaveBeenCalledTimes(1);

    answer.settle({ success: false, message: "The support bundle could not be prepared." });
    expect(
      await screen.findByText("The support bundle could not be prepared."),
    ).toBeInTheDocument();
    for (const name of BUTTONS) expect(button(name)).toBeEnabled();
  });

  it("reports an action that throws and frees the section", async () => {
    const user = userEvent.setup();
    renderSection({ onStopAllRuns: vi.fn(async () => Promise.reject(new Error("gone"))) });
    await user.click(button("Stop all runs"));
    expect(await screen.findByText(UNEXPECTED_FAILURE)).toBeInTheDocument();
    expect(button("Stop all runs")).toBeEnabled();
  });

  it.each([
    { name: "absent", entries: ENTRIES.slice(1) },
    {
      name: "not writable",
      entries: [entry("agent.run.maxSteps", 5, { writable: false }), ...ENTRIES.slice(1)],
    },
  ])("disables the picker of a setting that is $name", ({ entries }) => {
    renderSection({}, entries);
    expect(picker("Maximum steps")).toBeDisabled();
    expect(picker("Wall-clock limit")).toBeEnabled();
  });

  it.each([
    { count: 1, title: "Clear 1 Corvane conversation?" },
    { count: 4, title: "Clear 4 Corvane conversations?" },
  ])("asks before clearing $count conversations; Cancel runs nothing", async ({ count, title }) => {
    const user = userEvent.setup();
    const handlers = history(count);
    renderSection({ history: handlers });
    await user.click(button("Clear Corvane history"));
    const dialog = screen.getByRole("dialog", { name: title });
    expect(dialog).toHaveAccessibleDescription(
      "This removes stored conversations for this product on this device. It cannot be undone.",
    );
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(handlers.onClear).not.toHaveBeenCalled();

    await user.click(button("Clear Corvane history"));
    await user.click(screen.getByRole("button", { name: "Clear local history" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(handlers.onClear).toHaveBeenCalledTimes(1);
    expect(await screen.findByText("Corvane conversation history cleared.")).toBeInTheDocument();
  });

  it("warns of PHI before exporting the history", async () => {
    const user = userEvent.setup();
    const handlers = history();
    renderSection({ history: handlers });
    await user.click(button("Export Corvane history"));
    const dialog = screen.getByRole("dialog", { name: "Export Corvane conversation history?" });
    expect(dialog).toHaveAccessibleDescription(
      "The JSON export can contain PHI and message content. Store and share it according to your organization policy.",
    );
    await user.keyboard("{Escape}");
    expect(handlers.onExport).not.toHaveBeenCalled();
    await user.click(button("Export Corvane history"));
    await user.click(screen.getByRole("button", { name: "Export with PHI" }));
    expect(handlers.onExport).toHaveBeenCalledTimes(1);
  });

  it("says there is no conversation store without history handlers", () => {
    renderSection({ history: undefined });
    expect(
      screen.getByText(
        "This host has no product conversation store. Open a product’s settings to clear or export its history.",
      ),
    ).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Corvane history/ })).toBeNull();
  });

  it.each([
    { scope: "user", chip: false },
    { scope: "organization", chip: true },
  ])("shows the organisation chip for a $scope-scoped limit", ({ scope, chip }) => {
    renderSection({}, [...ENTRIES.slice(0, 4), entry("history.maxThreads", 50, { scope })]);
    expect(screen.queryByText("Managed by your organization") !== null).toBe(chip);
  });

  it("stays whole with values that are missing, ill-typed or out of range", () => {
    renderSection({}, [
      entry("agent.run.maxSteps", "ten"),
      entry("agent.run.maxWallClockSeconds", Number.NaN),
      entry("agent.run.maxConcurrentBackground", -2, { allowedRange: { minimum: 0 } }),
      entry("history.retentionDays", 1e9, { allowedValues: "30" }),
      entry("history.maxThreads", null, { allowedRange: { maximum: 100 }, allowedValues: {} }),
    ]);
    expect(picker("Maximum steps")).toHaveTextContent("5 turns");
    expect(picker("Wall-clock limit")).toHaveTextContent("10 min");
    expect(picker("Keep history")).toHaveTextContent("1,000,000,000 days");
    expect(picker("Maximum conversations")).toHaveTextContent("50 conversations");
  });
});
