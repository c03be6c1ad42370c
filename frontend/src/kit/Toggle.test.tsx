import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import { Toggle } from "./Toggle";

describe("Toggle", () => {
  it("derives its id from the label with the toggle- prefix", () => {
    render(<Toggle label="Stream  Live Updates" />);
    expect(screen.getByRole("switch", { name: "Stream Live Updates" })).toHaveAttribute(
      "id",
      "toggle-stream-live-updates",
    );
  });

  it("reports a click on its label and not while disabled", async () => {
    const onCheckedChange = vi.fn();
    const { rerender } = render(
      <Toggle label="Dark" checked={false} onCheckedChange={onCheckedChange} />,
    );
    await userEvent.click(screen.getByText("Dark"));
    expect(onCheckedChange).toHaveBeenCalledWith(true);

    onCheckedChange.mockClear();
    rerender(<Toggle label="Dark" checked={false} onCheckedChange={onCheckedChange} disabled />);
    await userEvent.click(screen.getByRole("switch"));
    expect(onCheckedChange).not.toHaveBeenCalled();
  });

  it("colours the track with accentColor when given", () => {
    render(<Toggle aria-label="Sync" checked accentColor="rgb(1 2 3)" />);
    expect(screen.getByRole("switch", { name: "Sync" }).style.getPropertyValue("--toggle-on")).toBe(
      "rgb(1 2 3)",
    );
  });
});
