import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Home, Settings } from "lucide-react";
import type { ReactNode } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { kvStore } from "../../host/kvStore.ts";
import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import { useChordRegistry } from "../../kit/chords/ChordContext.ts";
import type { AppShellProps, ActivitySection } from "../types.ts";
import { AppShell } from "./AppShell.tsx";
import { DEFAULT_ACTIVITY_BAR_KEY } from "./useShellFrame.ts";

const DOCK_KEY = "test:dock";
const SECTIONS: ActivitySection[] = [
  {
    id: "main",
    label: "Main",
    items: [
      { id: "home", label: "Home", href: "/", icon: Home },
      { id: "settings", label: "Settings", href: "/settings", icon: Settings },
    ],
  },
];
const DOCK = {
  storageKey: DOCK_KEY,
  tabs: [{ id: "out", label: "Output", content: "dock content" }],
};

beforeAll(() => {
  // The split view measures its panes; jsdom has no layout.
  class NoResizeObserver {
    observe() {}
    unobserve() {}
    disconnect() {}
  }
  vi.stubGlobal("ResizeObserver", NoResizeObserver);
});

function setWidth(width: number) {
  act(() => {
    Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
    window.dispatchEvent(new Event("resize"));
  });
}

beforeEach(() => {
  setWidth(1280);
  kvStore.remove(DOCK_KEY);
  kvStore.remove(DEFAULT_ACTIVITY_BAR_KEY);
});

afterEach(() => {
  vi.clearAllMocks();
});

let registeredIds: string[] = [];
function ChordProbe() {
  registeredIds = useChordRegistry().chords.map((chord) => chord.testId);
  return null;
}

function shell(props: Partial<AppShellProps>, page: ReactNode = "page") {
  return (
    <ChordProvider>
      <ChordProbe />
      <AppShell
        productAccent="mint"
        productName="Corvane"
        activityBarSections={SECTIONS}
        onActivityBarSelect={() => {}}
        bridgeStatus="online"
        pathname="/"
        {...props}
      >
        {page}
      </AppShell>
    </ChordProvider>
  );
}

function renderShell(props: Partial<AppShellProps> = {}, page?: ReactNode) {
  const view = render(shell(props, page));
  return {
    ...view,
    update: (next: Partial<AppShellProps>, nextPage?: ReactNode) =>
      view.rerender(shell(next, nextPage)),
  };
}

function press(key: string, mods: KeyboardEventInit = {}) {
  fireEvent.keyDown(document.activeElement ?? window, { key, ...mods });
}

describe("AppShell dock open state", () => {
  const cases: [string, unknown, boolean | undefined, boolean][] = [
    ["nothing stored", undefined, undefined, false],
    ["nothing stored, open by default", undefined, true, true],
    ["junk text", "{oops", true, true],
    ["a number", 7, undefined, false],
    ["a text open", { open: "yes" }, undefined, false],
    ['{"open": true} alone', { open: true }, undefined, true],
    ["a closed record over the default", { open: false }, true, false],
    ["collapsed true before open", { collapsed: true, open: false }, undefined, true],
    ["collapsed false before open", { collapsed: false, open: true }, undefined, false],
    ["a text collapsed", { collapsed: "no", open: true }, undefined, true],
  ];
  it.each(cases)("%s", (_name, value, defaultOpen, shown) => {
    if (value !== undefined) kvStore.set(DOCK_KEY, value);
    renderShell({ bottomDock: { ...DOCK, defaultOpen } });
    expect(screen.queryByTestId("app-shell-bottom-dock") !== null).toBe(shown);
  });

  it('opens on {"open": true}; the dock ignores that record and stores a complete one', () => {
    kvStore.set(DOCK_KEY, { open: true });
    renderShell({ bottomDock: DOCK });
    expect(screen.getByTestId("bottom-dock")).toHaveAttribute("data-open", "true");
    expect(kvStore.getJSON(DOCK_KEY)).toEqual({ open: true, activeTabId: "out", height: 240 });
  });

  it("stores each change into the record it finds and reports it", () => {
    const onOpenChange = vi.fn();
    kvStore.set(DOCK_KEY, { open: false, note: "kept" });
    const set = vi.spyOn(kvStore, "set");
    renderShell({ bottomDock: { ...DOCK, onOpenChange } });
    expect(set).not.toHaveBeenCalled();

    press("j", { ctrlKey: true });
    expect(set.mock.calls[0]).toEqual([DOCK_KEY, { open: true, note: "kept" }]);
    expect(onOpenChange).toHaveBeenLastCalledWith(true);
    expect(screen.getByTestId("app-shell-bottom-dock")).toBeInTheDocument();

    kvStore.set(DOCK_KEY, { open: true, activeTabId: "out", height: 300 });
    fireEvent.click(screen.getByTestId("bottom-dock-toggle"));
    expect(screen.queryByTestId("app-shell-bottom-dock")).toBeNull();
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(kvStore.getJSON(DOCK_KEY)).toEqual({ open: false, activeTabId: "out", height: 300 });
    set.mockRestore();
  });
});

describe("AppShell chords and toggles", () => {
  const cases: [string, Partial<AppShellProps>, string[], string[]][] = [
    ["no dock, no right panel", {}, ["toggle-left-pane"], []],
    [
      "a dock",
      { bottomDock: DOCK },
      ["toggle-left-pane", "toggle-dock"],
      ["titlebar-toggle-bottom-dock"],
    ],
    ["a right panel without a toggle", { rightPanelSlot: "assistant" }, ["toggle-left-pane"], []],
    [
      "a right panel with a toggle",
      { rightPanelSlot: "assistant", onToggleRightPanel: () => {} },
      ["toggle-left-pane", "toggle-right-pane"],
      ["titlebar-toggle-right-panel"],
    ],
  ];
  it.each(cases)("with %s", (_name, props, chords, toggles) => {
    renderShell(props);
    expect(registeredIds.filter((id) => id !== "cheatsheet")).toEqual(chords);
    for (const id of ["titlebar-toggle-bottom-dock", "titlebar-toggle-right-panel"]) {
      expect(screen.queryByTestId(id) !== null).toBe(toggles.includes(id));
    }
  });

  it("ctrl+b flips the wide activity bar and remembers it under the given key", () => {
    renderShell({ activityBarExpandedStorageKey: "test:bar" });
    expect(screen.getByTestId("activity-bar")).toHaveAttribute("data-expanded", "false");
    press("b", { ctrlKey: true });
    expect(screen.getByTestId("activity-bar")).toHaveAttribute("data-expanded", "true");
    expect(kvStore.getString("test:bar")).toBe("true");
    press("b", { ctrlKey: true });
    expect(kvStore.getString("test:bar")).toBe("false");
    kvStore.remove("test:bar");
  });

  it("shows the banner above the main element unless hidden", () => {
    const { unmount } = renderShell({ bridgeStatus: "offline" });
    const page = screen.getByTestId("app-shell-main");
    expect(page).toHaveAttribute("id", "main-content");
    expect(page).toHaveAttribute("tabindex", "-1");
    expect(screen.getByTestId("bridge-error-banner").nextElementSibling).toBe(page);
    unmount();
    renderShell({ bridgeStatus: "offline", hideBridgeBanner: true });
    expect(screen.queryByTestId("bridge-error-banner")).toBeNull();
  });
});

describe("AppShell compact layout", () => {
  it("opens the stored activity bar on entering it; Tab wraps; Escape returns the focus", () => {
    kvStore.set(DEFAULT_ACTIVITY_BAR_KEY, "true");
    const onSelect = vi.fn();
    renderShell({ onActivityBarSelect: onSelect });
    expect(screen.getByTestId("app-shell")).toHaveAttribute("data-layout", "workspace");
    expect(screen.queryByTestId("app-shell-sidebar-overlay")).toBeNull();

    setWidth(700);
    expect(screen.getByTestId("app-shell")).toHaveAttribute("data-layout", "compact");
    const overlay = screen.getByRole("dialog", { name: "Activity bar" });
    expect(overlay).toHaveAttribute("data-testid", "app-shell-sidebar-overlay");
    expect(within(overlay).getByTestId("activity-bar")).toHaveAttribute("data-expanded", "true");
    expect(screen.getAllByTestId("activity-bar")).toHaveLength(1);
    const first = within(overlay).getByTestId("activity-bar-item-home");
    const last = within(overlay).getByTestId("activity-bar-item-settings");
    expect(first).toHaveFocus();

    last.focus();
    press("Tab");
    expect(first).toHaveFocus();
    press("Tab", { shiftKey: true });
    expect(last).toHaveFocus();

    press("Escape");
    expect(screen.queryByTestId("app-shell-sidebar-overlay")).toBeNull();
    expect(screen.getByTestId("titlebar-toggle-activity-bar")).toHaveFocus();
  });

  it("stays closed on entering it when the bar was not stored as expanded", () => {
    setWidth(700);
    renderShell();
    expect(screen.queryByTestId("app-shell-sidebar-overlay")).toBeNull();
    fireEvent.click(screen.getByTestId("titlebar-toggle-activity-bar"));
    expect(screen.getByTestId("app-shell-sidebar-overlay")).toBeInTheDocument();
    expect(kvStore.getString(DEFAULT_ACTIVITY_BAR_KEY)).toBeNull();
    fireEvent.click(screen.getByTestId("app-shell-sidebar-backdrop"));
    expect(screen.queryByTestId("app-shell-sidebar-overlay")).toBeNull();
  });

  it("selecting an item in the overlay reports its target and closes the overlay", () => {
    kvStore.set(DEFAULT_ACTIVITY_BAR_KEY, "true");
    setWidth(700);
    const onSelect = vi.fn();
    renderShell({ onActivityBarSelect: onSelect });
    fireEvent.click(screen.getByTestId("activity-bar-item-settings"));
    expect(onSelect).toHaveBeenCalledWith("/settings");
    expect(screen.queryByTestId("app-shell-sidebar-overlay")).toBeNull();
  });

  it("shows the right panel as a dialog; Escape asks to close it", () => {
    setWidth(700);
    const onToggleRightPanel = vi.fn();
    renderShell({
      rightPanelSlot: <button type="button">Ask</button>,
      onToggleRightPanel,
    });
    const panel = screen.getByRole("dialog", { name: "Vantry assistant" });
    expect(panel).toHaveAttribute("data-layout", "overlay");
    expect(within(panel).getByRole("button", { name: "Ask" })).toHaveFocus();
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    fireEvent(within(panel).getByRole("button", { name: "Ask" }), escape);
    expect(onToggleRightPanel).toHaveBeenCalledTimes(1);
    expect(escape.defaultPrevented).toBe(true);
    fireEvent.click(screen.getByTestId("app-shell-right-panel-backdrop"));
    expect(onToggleRightPanel).toHaveBeenCalledTimes(2);
  });

  it("returns the focus to the right-panel toggle when the panel closes", () => {
    setWidth(700);
    const props = { rightPanelSlot: "assistant", onToggleRightPanel: () => {} };
    const { update } = renderShell(props);
    expect(screen.getByTestId("app-shell-right-panel")).toHaveFocus();
    update({ ...props, rightPanelVisible: false });
    expect(screen.queryByTestId("app-shell-right-panel")).toBeNull();
    expect(screen.getByTestId("titlebar-toggle-right-panel")).toHaveFocus();
  });
});

describe("AppShell panes keep their failures", () => {
  const pane = { failing: true };
  function Flaky({ text }: { text: string }) {
    if (pane.failing) throw new Error(`${text} broke`);
    return <>{text}</>;
  }
  const flaky = (text: string) => <Flaky text={text} />;

  beforeEach(() => {
    pane.failing = true;
    kvStore.set(DOCK_KEY, { open: true, activeTabId: "out", height: 240 });
    // React and the boundary report every caught render error on the console.
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  const dockWith = (content: ReactNode) => ({
    bottomDock: { ...DOCK, tabs: [{ id: "out", label: "Output", content }] },
  });
  const panes: [string, Partial<AppShellProps>, ReactNode, string, string][] = [
    ["the page", { bottomDock: DOCK }, flaky("page"), "app-shell-main", "dock content"],
    ["a dock tab", dockWith(flaky("run output")), "page", "bottom-dock-content", "page"],
  ];

  it.each(panes)(
    "%s shows the error view in its place while the frame stays",
    (_name, props, page, paneId, otherText) => {
      renderShell(props, page);
      const failed = screen.getByTestId(paneId);
      expect(within(failed).getByRole("alert")).toHaveTextContent("Something went wrong");
      expect(screen.getAllByRole("alert")).toHaveLength(1);
      expect(screen.getByTestId("activity-bar")).toBeVisible();
      expect(screen.getByTestId("status-bar")).toBeVisible();
      expect(screen.getByTestId("app-shell")).toHaveTextContent(otherText);

      pane.failing = false;
      fireEvent.click(within(failed).getByRole("button", { name: "Try again" }));
      expect(screen.queryByRole("alert")).toBeNull();
      expect(failed).not.toHaveTextContent("Something went wrong");
    },
  );

  it("clears the page's failure when the page changes", () => {
    const { update } = renderShell({}, flaky("page"));
    expect(within(screen.getByTestId("app-shell-main")).getByRole("alert")).toBeVisible();
    pane.failing = false;
    update({ pathname: "/settings" }, flaky("page"));
    expect(screen.getByTestId("app-shell-main")).toHaveTextContent("page");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("leaves a status bar slot that fails empty, with the rest of the bar", () => {
    renderShell({ statusBarLeftSlot: flaky("schema chip"), statusBarRightSlot: "right" });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByTestId("status-bar-bridge")).toBeInTheDocument();
    expect(screen.getByTestId("status-bar-end")).toHaveTextContent("right");
    expect(screen.getByTestId("app-shell-main")).toHaveTextContent("page");
  });
});
