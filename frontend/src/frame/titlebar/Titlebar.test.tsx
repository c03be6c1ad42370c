import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRef } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import type { ProductAccentName, TitlebarProps } from "../types";
import { Titlebar } from "./Titlebar";
import { stubResizeObserver, tooltipOf } from "./testSupport";

beforeAll(stubResizeObserver);

afterEach(() => {
  delete window.__SHELL__;
  vi.restoreAllMocks();
});

const noop = () => {};
const homeLink = () => screen.getByRole("link", { name: "Corvane home" });

function renderTitlebar(props: Partial<TitlebarProps> = {}) {
  return render(
    <>
      <Titlebar productAccent="mint" productName="Corvane" pathname="/seed-database" {...props} />
      <p>Page</p>
    </>,
  );
}

/** Every optional part given. */
const FULL: Partial<TitlebarProps> = {
  onToggleSidebar: noop,
  onToggleBottomDock: noop,
  onToggleRightPanel: noop,
  onOpenSettings: noop,
  onOpenHelp: noop,
  userInfo: { name: "Ada Lovelace" },
  onSignOut: noop,
  rightSlot: <span data-testid="right-slot" />,
};

describe("Titlebar layout", () => {
  it("in full mode shows every part", () => {
    window.__SHELL__ = {};
    renderTitlebar(FULL);
    const bar = screen.getByRole("banner");
    expect(bar).toHaveAttribute("data-testid", "titlebar");
    expect(bar).toHaveAttribute("data-product-accent", "mint");
    expect(bar).not.toHaveAttribute("data-compact");
    expect(bar).toHaveClass("h-14");
    for (const id of [
      "titlebar-toggle-activity-bar",
      "titlebar-omnibox-container",
      "titlebar-panel-toggles",
      "titlebar-settings-trigger",
      "titlebar-profile-trigger",
      "right-slot",
      "window-controls",
    ]) {
      expect(screen.getByTestId(id)).toBeInTheDocument();
    }
  });

  it("in compact mode is 44 px high: home, breadcrumb, centre, slot and controls only", () => {
    window.__SHELL__ = {};
    renderTitlebar({ ...FULL, compact: true });
    const bar = screen.getByTestId("titlebar");
    expect(bar).toHaveAttribute("data-compact", "true");
    expect(bar).toHaveClass("h-11");
    expect(screen.getByRole("link", { name: "Corvane home" })).toHaveAttribute("href", "/");
    expect(screen.getByTestId("breadcrumb")).toBeInTheDocument();
    expect(screen.getByTestId("titlebar-drag-region")).toBeEmptyDOMElement();
    expect(screen.getByTestId("right-slot")).toBeInTheDocument();
    expect(screen.getByTestId("window-controls")).toBeInTheDocument();
    expect(
      within(bar)
        .getAllByRole("button")
        .map((b) => b.dataset.testid),
    ).toEqual(["window-control-minimize", "window-control-maximize", "window-control-close"]);
    expect(screen.queryByTestId("titlebar-utility-cluster")).toBeNull();
  });

  it.each([
    ["nothing to show", { hideOmnibox: true }, false],
    ["only the search form", {}, true],
    ["only a menu", { hideOmnibox: true, onOpenHelp: noop }, true],
  ])("utility cluster with %s: %s", (_case, props, present) => {
    renderTitlebar(props);
    expect(screen.queryByTestId("titlebar-utility-cluster") !== null).toBe(present);
  });

  it("leaves out the window controls when asked", () => {
    window.__SHELL__ = {};
    renderTitlebar({ showWindowControls: false });
    expect(screen.queryByTestId("window-controls")).toBeNull();
  });

  it.each([
    ["the title bar", () => screen.getByTestId("titlebar"), "true"],
    ["the left group", () => homeLink().parentElement, "true"],
    ["the breadcrumb's wrapper", () => screen.getByTestId("breadcrumb").parentElement, "true"],
    ["the centre area", () => screen.getByTestId("titlebar-drag-region"), "true"],
    ["the home link", homeLink, "false"],
    ["the search form", () => screen.getByTestId("titlebar-omnibox-container"), "false"],
    ["the search field", () => screen.getByTestId("titlebar-omnibox"), "false"],
    ["the right group", () => screen.getByTestId("titlebar-utility-cluster"), "false"],
    ["the window controls", () => screen.getByTestId("window-controls"), "false"],
  ])("drag region of %s is %s", (_case, find, value) => {
    window.__SHELL__ = {};
    renderTitlebar(FULL);
    expect(find()).toHaveAttribute("data-shell-drag-region", value);
  });
});

describe("Titlebar home mark", () => {
  it.each<[string, string, string | null]>([
    ["mint", "corvane", "polyline"],
    ["violet", "dunmere", "path"],
    ["teal", "", null],
  ])("accent %s draws the %s mark", (accent, product, shape) => {
    renderTitlebar({ productAccent: accent as ProductAccentName });
    const mark = within(screen.getByTestId("titlebar-app-icon")).getByTestId("product-mark");
    expect(mark.getAttribute("data-product") ?? "").toBe(product);
    expect(mark).toHaveAttribute("width", "24");
    if (shape === null) expect(mark.childElementCount).toBe(0);
    else expect(mark.querySelector(shape)).not.toBeNull();
  });

  it("shows the application icon instead of the mark when given", () => {
    renderTitlebar({ appIcon: <img alt="" data-testid="brand" /> });
    const box = screen.getByTestId("titlebar-app-icon");
    expect(within(box).getByTestId("brand")).toBeInTheDocument();
    expect(screen.queryByTestId("product-mark")).toBeNull();
  });
});

describe("Titlebar toggles", () => {
  it.each([
    ["titlebar-toggle-activity-bar", "sidebarVisible", "activity bar", "Ctrl+B", "Control+B"],
    ["titlebar-toggle-bottom-dock", "bottomDockVisible", "bottom dock", "Ctrl+J", "Control+J"],
    [
      "titlebar-toggle-right-panel",
      "rightPanelVisible",
      "right panel",
      "Ctrl+Alt+B",
      "Control+Alt+B",
    ],
  ])("%s follows %s", async (testId, flag, what, shortcut, keys) => {
    const { rerender } = renderTitlebar({ ...FULL, [flag]: true });
    const toggle = screen.getByTestId(testId);
    expect(toggle).toHaveAccessibleName(`Hide ${what}`);
    expect(toggle).toHaveAttribute("aria-pressed", "true");
    expect(toggle).toHaveAttribute("data-active", "true");
    expect(toggle).toHaveAttribute("aria-keyshortcuts", keys);
    expect(await tooltipOf(toggle)).toBe(`Hide ${what} ? ${shortcut}`);

    const hidden = { ...FULL, [flag]: false };
    rerender(<Titlebar productAccent="mint" productName="Corvane" pathname="/" {...hidden} />);
    expect(toggle).toHaveAccessibleName(`Show ${what}`);
    expect(toggle).toHaveAttribute("aria-pressed", "false");
  });

  it("hands back the toggle elements and calls their handlers", async () => {
    const sidebarToggleRef = createRef<HTMLButtonElement>();
    const rightPanelToggleRef = createRef<HTMLButtonElement>();
    const onToggleSidebar = vi.fn();
    renderTitlebar({ ...FULL, onToggleSidebar, sidebarToggleRef, rightPanelToggleRef });
    expect(sidebarToggleRef.current).toBe(screen.getByTestId("titlebar-toggle-activity-bar"));
    expect(rightPanelToggleRef.current).toBe(screen.getByTestId("titlebar-toggle-right-panel"));
    await userEvent.click(sidebarToggleRef.current as HTMLButtonElement);
    expect(onToggleSidebar).toHaveBeenCalledTimes(1);
  });

  it("shows each panel toggle only with its handler, and the dot only when asked", () => {
    renderTitlebar({ onToggleRightPanel: noop, rightPanelDot: true });
    expect(screen.queryByTestId("titlebar-toggle-bottom-dock")).toBeNull();
    expect(screen.getByRole("status", { name: "Suggestion waiting" })).toBeInTheDocument();
  });
});

async function openMenu(triggerId: string, contentId: string) {
  await userEvent.click(screen.getByTestId(triggerId));
  return screen.getByTestId(contentId);
}

describe("Titlebar settings menu", () => {
  it("announces its menu and lists the items, disabling what has no action", async () => {
    renderTitlebar({ onOpenSettings: noop });
    const trigger = screen.getByTestId("titlebar-settings-trigger");
    expect(trigger).toHaveAccessibleName("Settings menu");
    expect(trigger).toHaveAttribute("aria-haspopup", "menu");
    expect(trigger).toHaveAttribute("aria-expanded", "false");
    expect(await tooltipOf(trigger)).toBe("Settings");

    const panel = await openMenu("titlebar-settings-trigger", "titlebar-settings-content");
    expect(panel).toHaveAttribute("role", "menu");
    expect(trigger).toHaveAttribute("aria-expanded", "true");
    expect(within(panel).getByText("Active profile")).toBeInTheDocument();
    expect(screen.getByTestId("titlebar-settings-item-profile")).toHaveTextContent(
      "Default profile",
    );
    const disabled = within(panel)
      .getAllByRole("menuitem")
      .filter((item) => item.getAttribute("aria-disabled") === "true")
      .map((item) => item.dataset.testid);
    expect(disabled).toEqual([
      "titlebar-settings-item-profile",
      "titlebar-settings-item-theme",
      "titlebar-settings-item-help",
      "titlebar-settings-item-about",
    ]);
  });

  it("a disabled item does nothing; an enabled one runs its action and closes", async () => {
    const onOpenHelp = vi.fn();
    const onOpenSettings = vi.fn();
    renderTitlebar({ onOpenHelp, onOpenSettings, userInfo: { name: "Ada" } });
    await openMenu("titlebar-settings-trigger", "titlebar-settings-content");
    expect(screen.getByTestId("titlebar-settings-item-profile")).toHaveTextContent("Ada");

    await userEvent.click(screen.getByTestId("titlebar-settings-item-about"));
    expect(screen.getByTestId("titlebar-settings-content")).toBeInTheDocument();

    await userEvent.click(screen.getByTestId("titlebar-settings-item-help"));
    expect(onOpenHelp).toHaveBeenCalledTimes(1);
    expect(onOpenSettings).not.toHaveBeenCalled();
    expect(screen.queryByTestId("titlebar-settings-content")).toBeNull();
  });

  it.each([
    ["Escape", () => userEvent.keyboard("{Escape}")],
    ["a press outside", async () => fireEvent.mouseDown(screen.getByText("Page"))],
  ])("closes on %s", async (_case, act) => {
    renderTitlebar({ onOpenSettings: noop });
    await openMenu("titlebar-settings-trigger", "titlebar-settings-content");
    await act();
    expect(screen.queryByTestId("titlebar-settings-content")).toBeNull();
  });
});

describe("Titlebar profile menu", () => {
  it("without a user shows ? with the tooltip Account, and signs out", async () => {
    const onSignOut = vi.fn();
    renderTitlebar({ onSignOut });
    const trigger = screen.getByTestId("titlebar-profile-trigger");
    expect(trigger).toHaveAccessibleName("Profile menu");
    expect(trigger).toHaveTextContent("?");
    expect(await tooltipOf(trigger)).toBe("Account");

    await openMenu("titlebar-profile-trigger", "titlebar-profile-content");
    expect(screen.getByTestId("titlebar-profile-account-label")).toHaveTextContent("Signed in");
    expect(screen.getByTestId("titlebar-profile-item-account")).toHaveAttribute(
      "aria-disabled",
      "true",
    );
    await userEvent.click(screen.getByTestId("titlebar-profile-item-signout"));
    expect(onSignOut).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId("titlebar-profile-content")).toBeNull();
  });

  it("without onSignOut has no Sign out; shows the user and an avatar image", async () => {
    renderTitlebar({
      userInfo: { name: "Ada Lovelace", email: "ada@example.org", avatarUrl: "/ada.png" },
    });
    const trigger = screen.getByTestId("titlebar-profile-trigger");
    expect(trigger.querySelector("img")).toHaveAttribute("src", "/ada.png");
    expect(trigger.querySelector("img")).toHaveAttribute("alt", "");
    expect(await tooltipOf(trigger)).toBe("Ada Lovelace");

    await openMenu("titlebar-profile-trigger", "titlebar-profile-content");
    expect(screen.getByTestId("titlebar-profile-account-label")).toHaveTextContent(
      "Ada Lovelaceada@example.org",
    );
    expect(screen.queryByTestId("titlebar-profile-item-signout")).toBeNull();
  });

  it.each([
    [{ name: "  grace   hopper " }, "GH", "  grace   hopper "],
    [{ email: "zoe@example.org" }, "Z", "zoe@example.org"],
  ])("user %j shows %s", async (userInfo, initials, tooltip) => {
    renderTitlebar({ userInfo });
    const trigger = screen.getByTestId("titlebar-profile-trigger");
    expect(trigger).toHaveTextContent(initials);
    expect(await tooltipOf(trigger)).toBe(tooltip);
  });
});

describe("Titlebar omnibox", () => {
  it("keeps its own text and submits it without the page's default submit", async () => {
    const onOmniboxSubmit = vi.fn();
    renderTitlebar({ onOmniboxSubmit });
    const field = screen.getByTestId("titlebar-omnibox");
    expect(field).toHaveAttribute("placeholder", "Search");
    await userEvent.type(field, "seed");
    const submitted = fireEvent.submit(screen.getByTestId("titlebar-omnibox-container"));
    expect(submitted).toBe(false);
    expect(onOmniboxSubmit).toHaveBeenCalledWith("seed");
  });

  it("shows the owner's text and reports changes when it follows them", async () => {
    const onOmniboxChange = vi.fn();
    const onOmniboxSubmit = vi.fn();
    renderTitlebar({ omniboxValue: "abc", onOmniboxChange, onOmniboxSubmit });
    const field = screen.getByTestId("titlebar-omnibox");
    expect(field).toHaveValue("abc");
    await userEvent.type(field, "d{Enter}");
    expect(onOmniboxChange).toHaveBeenCalledWith("abcd");
    expect(field).toHaveValue("abc");
    expect(onOmniboxSubmit).toHaveBeenCalledWith("abc");
  });

  it.each([
    ["Linux x86_64", "CtrlK"],
    ["MacIntel", "⌘K"],
  ])("key cap on %s reads %s", (platform, text) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    renderTitlebar();
    expect(screen.getByTestId("titlebar-omnibox-shortcut")).toHaveTextContent(text);
  });

  it.each([
    ["compact", { compact: true }],
    ["hidden", { hideOmnibox: true }],
  ])("is absent when %s", (_case, props) => {
    renderTitlebar(props);
    expect(screen.queryByTestId("titlebar-omnibox-container")).toBeNull();
  });
});
