import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordCorvaneCohortExport } from "../shared/valueHistory/corvaneValueHistory.ts";
import type { VantrySettingsSurfaceProps } from "../settings/vantry/types.ts";
import { SettingsPage } from "./SettingsPage.tsx";

const surface = vi.hoisted(() => ({ props: null as VantrySettingsSurfaceProps | null }));
vi.mock("../settings/vantry/VantrySettingsSurface.tsx", () => ({
  VantrySettingsSurface: (props: VantrySettingsSurfaceProps) => {
    surface.props = props;
    return <div data-testid="vantry-settings-surface" />;
  },
}));

/** The page at `address`, one entry after "/seed". */
function openAt(start: string) {
  const router = createMemoryRouter(
    [
      { path: "/settings", element: <SettingsPage /> },
      { path: "/seed", element: <p>Seed page</p> },
    ],
    { initialEntries: ["/seed", start], initialIndex: 1 },
  );
  render(<RouterProvider router={router} />);
  const address = () => router.state.location.pathname + router.state.location.search;
  return { router, address };
}

const selectedTab = () => screen.getByRole("tab", { selected: true });

beforeEach(() => {
  surface.props = null;
  // No Bridge in these tests: every request fails as unreachable.
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => {
      throw new TypeError("unreachable");
    }),
  );
});

afterEach(() => vi.unstubAllGlobals());

describe("SettingsPage", () => {
  it("shows the header and the six tabs in order", () => {
    openAt("/settings");
    const page = screen.getByTestId("settings-page");
    expect(page).toHaveTextContent(/^CorvaneSettingsManage the Bridge connection and display/);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Settings");
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent)).toEqual([
      "Connection",
      "AI",
      "Display",
      "Value history",
      "Suggestions",
      "About",
    ]);
  });

  it.each([
    ["/settings", "Connection"],
    ["/settings?tab=unknown", "Connection"],
    ["/settings?tab=about", "About"],
    ["/settings?tab=display", "Display"],
  ])("at %j opens the %s tab", (address, label) => {
    openAt(address);
    expect(selectedTab()).toHaveTextContent(label);
  });

  it.each([
    ["%2Fseed", "/seed", "/settings?tab=display&returnTo=%2Fseed"],
    ["%2F%2Felsewhere", undefined, "/settings?tab=display"],
    ["%2Fsettings%3Ftab%3Dabout", undefined, "/settings?tab=display"],
    ["https%3A%2F%2Fexample.com%2Fseed", undefined, "/settings?tab=display"],
  ])(
    "with returnTo=%s links back to %j and choosing Display replaces the address by %j",
    async (returnTo, backLink, next) => {
      const { router, address } = openAt(`/settings?tab=ai&returnTo=${returnTo}`);
      expect(selectedTab()).toHaveTextContent("AI");
      expect(surface.props?.returnToVantryHref).toBe(backLink);

      await userEvent.click(screen.getByRole("tab", { name: "Display" }));
      expect(address()).toBe(next);
      expect(router.state.historyAction).toBe("REPLACE");
      expect(selectedTab()).toHaveTextContent("Display");
    },
  );

  it("returns to Vantry one step back in history", async () => {
    const { address } = openAt("/settings?tab=ai");
    await act(async () => surface.props?.onReturnToVantry?.());
    expect(address()).toBe("/seed");
    expect(screen.getByText("Seed page")).toBeInTheDocument();
  });

  it("shows the high-contrast switch on the Display tab", () => {
    openAt("/settings?tab=display");
    expect(screen.getByText("Appearance")).toBeInTheDocument();
    expect(screen.getByRole("switch", { name: "High contrast" })).toBeInTheDocument();
  });

  it("shows the product's value history on its tab", () => {
    recordCorvaneCohortExport("hl7");
    openAt("/settings?tab=value");
    expect(screen.getByText(/^Corvane keeps this content-free evidence/)).toBeInTheDocument();
    expect(screen.getByText("Synthetic cohort exported")).toBeInTheDocument();
  });

  it("shows the notices with the MIT License text folded away", () => {
    openAt("/settings?tab=about");
    expect(screen.getByText("Open-source licenses")).toBeInTheDocument();
    expect(screen.getByText("Mozilla Public License 2.0")).toBeInTheDocument();
    const disclosure = screen.getByText("View MIT license text").closest("details")!;
    expect(disclosure).not.toHaveAttribute("open");
    expect(disclosure).toHaveTextContent(/Copyright \(c\) Ollama\s+Permission is hereby granted/);
  });
});
