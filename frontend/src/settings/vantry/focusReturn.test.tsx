import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { deferredOutcome } from "./sectionFixtures.ts";
import { setting, surfaceSettings } from "./surfaceFixtures.ts";
import type { VantrySettingsSurfaceProps } from "./types.ts";
import { VantrySettingsSurface } from "./VantrySettingsSurface.tsx";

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
afterEach(() => observer.disconnect());

function renderSurface(action: Action, answer: Promise<SettingsOutcome>) {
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
