import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { TabButton } from "./TabButton";

describe("TabButton", () => {
  it.each([
    [true, "panel"],
    [false, null],
  ])("selected %s controls panel %s; native props reach the button", (selected, controls) => {
    render(<TabButton selected={selected} panelId="panel" title="Logs" data-testid="tab" />);
    const tab = screen.getByRole("tab", { selected });
    expect(tab).toBe(screen.getByTestId("tab"));
    expect(tab).toHaveAttribute("type", "button");
    expect(tab).toHaveAttribute("title", "Logs");
    expect(tab.getAttribute("aria-controls")).toBe(controls);
  });
});
