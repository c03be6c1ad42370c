import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { deferredOutcome } from "./sectionFixtures.ts";
import { setting, surfaceSettings } from "./surfaceFixtures.ts";
import type { VantrySettingsSurfaceProps } from "./types.ts";
import { VantrySettingsSurface } from "./VantrySettingsSurface.tsx";

// Whether the focused control shows its ring, as the engine tells after a keyboard or a mouse move.
const ring = vi.hoisted(() => ({ shown: true }));
vi.mock("../../kit/focusPlace.ts", async (original) => ({
  ...(await original<typeof import("../../kit/focusPlace.ts")>()),
  showsFocusRing: () => ring.shown,
}));

const SETTINGS = surfaceSettings(
  [
    setting("provider.active", "local"),
    setting("provider.local.model", null),
    setting("agent.maxAutonomy", "advisory", {
      allowedValues: ["advisory", "read-only", "approved-writes"],
    }),
    setting("agent.capabilityOverride", false),
    setting("agent.run.maxSteps", 5),
  ],
  [{ id: "local", active: true, configured: true }],
);

type Action = keyof Pick<
  VantrySettingsSurfaceProps,
  | "onSetOperations"
  | "onStopAllRuns"
  | "onConfigureProvider"
  | "onSetCapabilityOverride"
  | "onSetAutonomy"
>;

// The control, how it is found, the key that changes it, the action it runs, the control that
// has the focus afterwards.
const CASES: [string, () => HTMLElement, string, Action, () => HTMLElement][] = [
  [
    "Save operations",
    () => screen.getByRole("button", { name: "Save operations" }),
    "{Enter}",
    "onSetOperations",
    () => screen.getByRole("button", { name: "Save operations" }),
  ],
  [
    "Stop all runs",
    () => screen.getByRole("button", { name: "Stop all runs" }),
    " ",
    "onStopAllRuns",
    () => screen.getByRole("button", { name: "Stop all runs" }),
  ],
  [
    "Use on-device",
    () => screen.getByRole("button", { name: "Use on-device" }),
    "{Enter}",
    "onConfigureProvider",
    () => screen.getByRole("button", { name: "Use on-device" }),
  ],
  [
    "Allow override",
    () => screen.getByRole("switch", { name: "Allow override" }),
    " ",
    "onSetCapabilityOverride",
    () => screen.getByRole("switch", { name: "Allow override" }),
  ],
  [
    "an approval level",
    () => screen.getByRole("radio", { name: /^Advisory/ }),
    // Held: the group checks the item it moves the focus to while an arrow is down.
    "{ArrowDown>}",
    "onSetAutonomy",
    // Refused, the level stays: the focus goes back to the group's checked level.
    () => screen.getByRole("radio", { name: /^Advisory/ }),
  ],
];

// The engine's focus fixup: a focused control that becomes disabled drops the focus to the body.
let observer: MutationObserver;
beforeEach(() => {
  observer = new MutationObserver((records) => {
    for (const { target } of records) {
      const control = target as HTMLButtonElement;
      if (control === document.activeElement && control.disabled) {
        // jsdom blurs only what can take the focus.
        control.disabled = false;
        control.blur();
        control.disabled = true;
      }
    }
  });
  observer.observe(document.body, {
    subtree: true,
    attributes: true,
    attributeFilter: ["disabled"],
  });
});
afterEach(() => {
  observer.disconnect();
  ring.shown = true;
  vi.restoreAllMocks();
});

function renderSurface(
  action: Action,
  answer: Promise<SettingsOutcome>,
  history?: VantrySettingsSurfaceProps["history"],
) {
  const done = vi.fn(async (..._args: unknown[]) => ({ success: true, message: "Done." }));
  const props: VantrySettingsSurfaceProps = {
    settings: SETTINGS,
    loading: false,
    error: null,
    onRefresh: vi.fn(async () => {}),
    onConfigureProvider: done,
    onRemoveCredential: done,
    onTestConnection: done,
    onTestCapability: done,
    onRevealTarget: done,
    onSetAutonomy: done,
    onSetCapabilityOverride: done,
    onSetOperations: done,
    onStopAllRuns: done,
    onExportSupportBundle: done,
    [action]: vi.fn(() => answer),
    history,
  };
  render(<VantrySettingsSurface {...props} />);
  return props;
}

describe("a change made from the keyboard", () => {
  it.each(CASES)(
    "on %s keeps the focus on the control",
    async (_name, find, key, action, after) => {
      const { promise, settle } = deferredOutcome();
      const props = renderSurface(action, promise);
      const user = userEvent.setup();
      act(() => find().focus());
      await user.keyboard(key);
      // A radio group moves the focus, and so checks, after the press.
      await waitFor(() => expect(props[action]).toHaveBeenCalledTimes(1));
      // Busy, the control is disabled and the focus has fallen to the page.
      await waitFor(() => expect(find()).toBeDisabled());
      expect(document.activeElement).toBe(document.body);

      await act(async () => settle({ success: false, message: "Refused." }));
      await waitFor(() => expect(after()).toBeEnabled());
      expect(after()).toHaveFocus();
      expect(props[action]).toHaveBeenCalledTimes(1);
    },
  );

  it.each([true, false])(
    "gives the ring back only with one shown at the start: %s",
    async (shown) => {
      ring.shown = shown;
      const { promise, settle } = deferredOutcome();
      renderSurface("onStopAllRuns", promise);
      const stop = screen.getByRole("button", { name: "Stop all runs" });
      act(() => stop.focus());
      await userEvent.setup().keyboard("{Enter}");
      await waitFor(() => expect(stop).toBeDisabled());
      const focus = vi.spyOn(HTMLElement.prototype, "focus");
      await act(async () => settle({ success: true, message: "0 background runs stopped." }));
      await waitFor(() => expect(stop).toHaveFocus());
      expect(focus).toHaveBeenLastCalledWith(expect.objectContaining({ focusVisible: shown }));
      ring.shown = true;
    },
  );

  it("leaves the focus where the user moved it while the action ran", async () => {
    const { promise, settle } = deferredOutcome();
    renderSurface("onStopAllRuns", promise);
    const user = userEvent.setup();
    act(() => screen.getByRole("button", { name: "Stop all runs" }).focus());
    await user.keyboard("{Enter}");
    await waitFor(() => expect(document.activeElement).toBe(document.body));
    const refresh = screen.getByRole("button", { name: "Refresh" });
    act(() => refresh.focus());
    await act(async () => settle({ success: true, message: "0 background runs stopped." }));
    await screen.findByText("0 background runs stopped.");
    expect(refresh).toHaveFocus();
  });
});

describe("a question answered from the keyboard", () => {
  const button = (name: string) => screen.getByRole("button", { name });

  function renderWithHistory(answer: Promise<SettingsOutcome>) {
    const history = {
      scopeName: "Corvane",
      threadCount: 2,
      onClear: vi.fn(() => answer),
      onExport: vi.fn(() => answer),
    };
    renderSurface("onStopAllRuns", answer, history);
    return history;
  }

  async function ask(opener: string) {
    const user = userEvent.setup();
    act(() => button(opener).focus());
    await user.keyboard("{Enter}");
    await screen.findByRole("dialog");
    return user;
  }

  it.each<[string, string, "onClear" | "onExport"]>([
    ["Clear Corvane history", "Clear local history", "onClear"],
    ["Export Corvane history", "Export with PHI", "onExport"],
  ])("gives the focus back to %s once the confirmed action ends", async (opener, confirm, run) => {
    const { promise, settle } = deferredOutcome();
    const history = renderWithHistory(promise);
    const user = await ask(opener);
    act(() => button(confirm).focus());
    await user.keyboard("{Enter}");
    expect(history[run]).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(button(opener)).toBeDisabled();

    await act(async () => settle({ success: true, message: "Done here." }));
    await screen.findByText("Done here.");
    await waitFor(() => expect(button(opener)).toHaveFocus());
  });

  it.each(["{Escape}", "{Enter}"])(
    "gives the focus back to the opener on Cancel by %s",
    async (key) => {
      const { promise } = deferredOutcome();
      const history = renderWithHistory(promise);
      const user = await ask("Clear Corvane history");
      act(() => button("Cancel").focus());
      await user.keyboard(key);
      await waitFor(() => expect(button("Clear Corvane history")).toHaveFocus());
      expect(history.onClear).not.toHaveBeenCalled();
    },
  );
});
