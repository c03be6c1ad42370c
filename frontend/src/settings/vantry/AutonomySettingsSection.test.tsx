import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import { AutonomySettingsSection } from "./AutonomySettingsSection.tsx";
import { deferredOutcome, entry, settingsOf, type EntryOptions } from "./sectionFixtures.ts";
import { UNEXPECTED_FAILURE } from "./useSectionAction.ts";

const ALL = ["advisory", "read-only", "approved-writes"];
const LABELS = ["Advisory", "Read-only tools", "Approved changes"];

function renderSection(
  autonomy: { value?: unknown } & EntryOptions = { value: "advisory", allowedValues: ALL },
  override: { value?: unknown } & EntryOptions = { value: false },
  actions: Partial<Parameters<typeof AutonomySettingsSection>[0]> = {},
) {
  const { value: level, ...levelOptions } = autonomy;
  const { value: enabled, ...overrideOptions } = override;
  const props = {
    settings: settingsOf([
      entry("agent.maxAutonomy", level, levelOptions),
      entry("agent.capabilityOverride", enabled, overrideOptions),
    ]),
    onSetAutonomy: vi.fn(async () => ({ success: true, message: "" })),
    onSetCapabilityOverride: vi.fn(async () => ({ success: true, message: "" })),
    ...actions,
  };
  render(<AutonomySettingsSection {...props} />);
  return props;
}

const level = (name: string) => screen.getByRole("radio", { name: new RegExp(`^${name}`) });
const enabledLevels = () => LABELS.filter((name) => !(level(name) as HTMLButtonElement).disabled);

describe("AutonomySettingsSection", () => {
  it.each([
    {
      name: "all levels allowed",
      autonomy: { value: "advisory", allowedValues: ALL },
      want: LABELS,
    },
    {
      name: "the current level excluded by the allowed values",
      autonomy: { value: "approved-writes", allowedValues: ["advisory", "read-only"] },
      want: ["Advisory", "Read-only tools"],
    },
    { name: "no allowed values", autonomy: { value: "advisory" }, want: [] },
    {
      name: "allowed values that are not a list",
      autonomy: { value: "advisory", allowedValues: "advisory" },
      want: [],
    },
    {
      name: "a setting that is not writable",
      autonomy: { value: "advisory", allowedValues: ALL, writable: false },
      want: [],
    },
  ])("enables the levels permitted with $name", ({ autonomy, want }) => {
    renderSection(autonomy);
    expect(enabledLevels()).toEqual(want);
  });

  it("marks the current level, approved changes when the setting has no text", () => {
    renderSection({ value: 3, allowedValues: ALL });
    expect(screen.getByRole("radiogroup", { name: "Maximum Vantry autonomy" })).toBeInTheDocument();
    expect(level("Approved changes")).toBeChecked();
    expect(level("Advisory")).not.toBeChecked();
  });

  it("sends the chosen level with a spinner on it alone, then shows the outcome", async () => {
    const user = userEvent.setup();
    const answer = deferredOutcome();
    const props = renderSection(undefined, undefined, {
      onSetAutonomy: vi.fn(() => answer.promise),
    });
    await user.click(level("Read-only tools"));
    expect(props.onSetAutonomy).toHaveBeenCalledWith("read-only");
    expect(enabledLevels()).toEqual([]);
    expect(screen.getByRole("switch", { name: "Allow override" })).toBeDisabled();
    const busy = LABELS.filter((name) => level(name).getAttribute("aria-busy") === "true");
    expect(busy).toEqual(["Read-only tools"]);
    expect(level("Read-only tools").querySelector(".border-t-transparent")).not.toBeNull();

    answer.settle({ success: true, message: "" });
    expect(await screen.findByText("Approval settings updated.")).toBeInTheDocument();
    expect(enabledLevels()).toEqual(LABELS);
    expect(screen.getByRole("radiogroup").querySelector("[aria-busy]")).toBeNull();
  });

  it.each([
    {
      name: "a refusal without a message",
      act: async () => ({ success: false, message: "" }),
      want: "Approval settings could not be updated.",
    },
    {
      name: "a refusal with one",
      act: async () => ({ success: false, message: "Settings changed." }),
      want: "Settings changed.",
    },
    {
      name: "a throw",
      act: async () => Promise.reject(new Error("boom")),
      want: UNEXPECTED_FAILURE,
    },
    {
      name: "an answer that is no outcome",
      act: async () => undefined as never,
      want: UNEXPECTED_FAILURE,
    },
  ])("reports $name and frees the section", async ({ act, want }) => {
    const user = userEvent.setup();
    renderSection(undefined, undefined, { onSetAutonomy: vi.fn(act) });
    await user.click(level("Approved changes"));
    expect(await screen.findByRole("status")).toHaveTextContent(want);
    expect(enabledLevels()).toEqual(LABELS);
  });

  it("turns the override on, shows its lock reason and the organisation chip", async () => {
    const user = userEvent.setup();
    const props = renderSection(
      { value: "advisory", allowedValues: ALL, scope: "organization" },
      { value: false, lockReason: "Set by your IT department." },
    );
    expect(screen.getByText("Managed by your organization")).toBeInTheDocument();
    expect(screen.getByText("Set by your IT department.")).toBeInTheDocument();
    await user.click(screen.getByRole("switch", { name: "Allow override" }));
    expect(props.onSetCapabilityOverride).toHaveBeenCalledWith(true);
  });

  it.each([
    { override: { value: true, writable: false }, checked: true, disabled: true },
    { override: { value: "true" }, checked: false, disabled: false },
  ])("shows the override $override", ({ override, checked, disabled }) => {
    renderSection(undefined, override);
    const toggle = screen.getByRole("switch", { name: "Allow override" });
    expect(toggle).toHaveAttribute("aria-checked", String(checked));
    expect((toggle as HTMLButtonElement).disabled).toBe(disabled);
    expect(
      within(screen.getByRole("region")).queryByText("Managed by your organization"),
    ).toBeNull();
  });

  describe("through a conflict's reload", () => {
    const stored = (level: string, override = false, revision = "r1") =>
      settingsOf(
        [
          entry("agent.maxAutonomy", level, { allowedValues: ALL }),
          entry("agent.capabilityOverride", override),
        ],
        {},
        revision,
      );
    const CONFLICT = { success: false, message: "Changed elsewhere.", conflict: true };

    function renderReloading(answers: { success: boolean; message: string }[]) {
      const onSetAutonomy = vi.fn(async () => answers.shift() ?? { success: true, message: "" });
      const props = { onSetAutonomy, onSetCapabilityOverride: vi.fn() };
      const view = render(<AutonomySettingsSection settings={stored("read-only")} {...props} />);
      const reload = (settings: ReturnType<typeof stored>) =>
        view.rerender(<AutonomySettingsSection settings={settings} {...props} />);
      return { onSetAutonomy, reload };
    }

    it.each([
      {
        name: "a new revision alone",
        reloaded: stored("read-only", false, "r2"),
        line: null,
      },
      {
        name: "values changed elsewhere, which the line names",
        reloaded: stored("approved-writes", true, "r2"),
        line:
          "Changed elsewhere meanwhile: Maximum Vantry autonomy is now Approved changes; " +
          "Capability override is now on. Your unsaved choices are kept.",
      },
    ])("keeps the chosen level over $name, and choosing it again saves it", async (row) => {
      const user = userEvent.setup();
      const { onSetAutonomy, reload } = renderReloading([CONFLICT]);
      await user.click(level("Advisory"));
      reload(row.reloaded);
      expect(await screen.findByText("Changed elsewhere.")).toBeInTheDocument();
      expect(level("Advisory")).toBeChecked();
      if (row.line === null) expect(screen.queryByText(/Changed elsewhere meanwhile/)).toBeNull();
      else expect(screen.getByText(row.line)).toBeInTheDocument();

      await user.click(level("Advisory"));
      expect(onSetAutonomy).toHaveBeenCalledTimes(2);
      expect(onSetAutonomy).toHaveBeenLastCalledWith("advisory");
      reload(stored("advisory", true, "r3"));
      expect(await screen.findByText("Approval settings updated.")).toBeInTheDocument();
      expect(level("Advisory")).toBeChecked();
      expect(screen.queryByText(/Changed elsewhere meanwhile/)).toBeNull();
    });

    it("lets go of a kept level once another change stores it", async () => {
      const user = userEvent.setup();
      const { reload } = renderReloading([CONFLICT]);
      await user.click(level("Advisory"));
      expect(await screen.findByText("Changed elsewhere.")).toBeInTheDocument();
      reload(stored("advisory", false, "r2"));
      reload(stored("approved-writes", false, "r3"));
      expect(level("Approved changes")).toBeChecked();
      expect(screen.queryByText(/Changed elsewhere meanwhile/)).toBeNull();
    });

    it("shows the stored level again after a refusal that was no conflict", async () => {
      const user = userEvent.setup();
      renderReloading([{ success: false, message: "Not allowed." }]);
      await user.click(level("Advisory"));
      expect(await screen.findByText("Not allowed.")).toBeInTheDocument();
      expect(level("Read-only tools")).toBeChecked();
    });
  });
});
