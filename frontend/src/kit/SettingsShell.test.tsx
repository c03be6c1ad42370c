import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { SettingsShell } from "./SettingsShell";

const tabs = [
  { id: "bridge", label: "Bridge", content: <p>Bridge panel</p> },
  { id: "display", label: "Display", content: <p>Display panel</p> },
];

describe("SettingsShell", () => {
  it("shows no tab bar with one tab", () => {
    render(<SettingsShell tabs={tabs.slice(0, 1)} header={<h1>Settings</h1>} />);
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(screen.getByText("Settings")).toBeInTheDocument();
    expect(screen.getByText("Bridge panel")).toBeInTheDocument();
  });

  it("falls back to the first tab and ties tab and panel by id", () => {
    render(<SettingsShell tabs={tabs} activeTab="missing" />);
    expect(screen.getByRole("tablist", { name: "Settings sections" })).toBeInTheDocument();
    const tab = screen.getByRole("tab", { name: "Bridge" });
    expect(tab).toHaveAttribute("aria-selected", "true");
    expect(tab.id).toBe("settings-tab-trigger-bridge");
    const panel = screen.getByRole("tabpanel");
    expect(panel.id).toBe("settings-tab-panel-bridge");
    expect(panel).toHaveAttribute("aria-labelledby", "settings-tab-trigger-bridge");
    expect(panel).toHaveTextContent("Bridge panel");
  });

  it("shows the active tab and reports clicks", async () => {
    const user = userEvent.setup();
    const onTabChange = vi.fn();
    render(<SettingsShell tabs={tabs} activeTab="display" onTabChange={onTabChange} />);
    expect(screen.getByRole("tabpanel")).toHaveTextContent("Display panel");
    await user.click(screen.getByRole("tab", { name: "Bridge" }));
    expect(onTabChange).toHaveBeenCalledWith("bridge");
  });
});
