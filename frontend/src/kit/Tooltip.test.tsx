import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it } from "vitest";

import { Tooltip } from "./Tooltip";

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

describe("Tooltip", () => {
  it("keeps the trigger unchanged and shows the text with its key cap on focus", async () => {
    render(
      <Tooltip content="Run generation" shortcut="Ctrl+Enter">
        <button className="run">Run</button>
      </Tooltip>,
    );
    const trigger = screen.getByRole("button", { name: "Run" });
    expect(trigger).toHaveClass("run");
    await userEvent.tab();
    const tip = await screen.findByRole("tooltip");
    expect(tip).toHaveTextContent("Run generation");
    expect(screen.getAllByText("Ctrl+Enter")[0].tagName).toBe("KBD");
  });
});
