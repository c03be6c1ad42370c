import { render, screen } from "@testing-library/react";
import { Group, Panel, usePanelRef } from "react-resizable-panels";
import { describe, expect, it } from "vitest";

import { CollapsiblePane } from "./CollapsiblePane.tsx";
import { DOCK_PANE, RIGHT_PANE } from "./ShellBody.tsx";

function Split({ name, label }: { name: string; label: string }) {
  const pane = usePanelRef();
  return (
    <Group id="split" orientation="horizontal">
      <Panel id="page">page</Panel>
      <CollapsiblePane
        name={name}
        handleLabel={label}
        handleClassName="w-px"
        sizes={RIGHT_PANE}
        pane={pane}
        data-testid="pane"
        className="flex"
      >
        content
      </CollapsiblePane>
    </Group>
  );
}

describe("CollapsiblePane", () => {
  it.each([
    ["right", "Resize right panel"],
    ["dock", "Resize bottom dock"],
  ])("puts the %s pane behind a focusable handle named for it", (name, label) => {
    render(<Split name={name} label={label} />);
    const handle = screen.getByRole("separator", { name: label });
    expect(handle).toHaveAttribute("id", `app-shell-${name}-separator`);
    expect(handle).toHaveAttribute("tabindex", "0");
    expect(handle).toHaveClass("w-px");
    const pane = screen.getByTestId("pane");
    expect(pane).toHaveAttribute("id", `app-shell-${name}-pane`);
    // The library hands class and style to the pane's content box.
    expect(screen.getByText("content")).toHaveClass("flex");
    expect(screen.getByText("content")).toHaveStyle({ overflow: "hidden" });
  });

  it("keeps each pane's limits", () => {
    expect(RIGHT_PANE).toEqual({ min: 288, max: 560, preferred: 360 });
    expect(DOCK_PANE).toEqual({ min: 120, max: 600, preferred: 240 });
  });
});
