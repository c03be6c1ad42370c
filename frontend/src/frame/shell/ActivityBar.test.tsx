import { fireEvent, render, screen, within } from "@testing-library/react";
import { Database, FlaskConical, Home } from "lucide-react";
import { describe, expect, it, vi } from "vitest";

import type { ActivitySection } from "../types.ts";
import { ActivityBar } from "./ActivityBar.tsx";

const SECTIONS: ActivitySection[] = [
  {
    id: "work",
    label: "Workspace",
    items: [
      { id: "home", label: "Home", href: "/", icon: Home },
      {
        id: "generate",
        label: "Generate",
        href: "/generate",
        icon: FlaskConical,
        children: [{ id: "runs", label: "Runs", href: "/generate/runs", icon: FlaskConical }],
      },
    ],
  },
  {
    id: "data",
    label: "Data",
    items: [{ id: "export", label: "Export", href: "/export", icon: Database, disabled: true }],
  },
];

describe("ActivityBar", () => {
  it("marks the active items and reports the target of an enabled one", () => {
    const onSelect = vi.fn();
    render(
      <ActivityBar sections={SECTIONS} activeHref="/generate/runs" onSelect={onSelect} expanded />,
    );
    const state = (id: string) => {
      const item = screen.getByTestId(`activity-bar-item-${id}`);
      return [item.getAttribute("aria-pressed"), item.dataset.active, item.dataset.child];
    };
    expect(state("home")).toEqual(["false", undefined, undefined]);
    expect(state("generate")).toEqual(["true", "true", undefined]);
    expect(state("runs")).toEqual(["true", "true", "true"]);

    fireEvent.click(screen.getByRole("button", { name: "Runs" }));
    expect(onSelect).toHaveBeenCalledWith("/generate/runs");
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(onSelect).toHaveBeenCalledTimes(1);
  });

  it("shows upper-case headings only when expanded", () => {
    const { rerender } = render(
      <ActivityBar sections={SECTIONS} activeHref="/" onSelect={() => {}} expanded />,
    );
    const bar = screen.getByRole("navigation", { name: "Activity bar" });
    expect(bar).toHaveAttribute("data-expanded", "true");
    expect(bar).toHaveStyle({ width: "200px" });
    expect(
      within(screen.getByTestId("activity-bar-section-work")).getByText("WORKSPACE"),
    ).toBeInTheDocument();

    rerender(
      <ActivityBar sections={SECTIONS} activeHref="/" onSelect={() => {}} expanded={false} />,
    );
    expect(bar).toHaveAttribute("data-expanded", "false");
    expect(bar).toHaveStyle({ width: "56px" });
    expect(screen.queryByText("WORKSPACE")).toBeNull();
  });
});
