import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import { Button } from "./Button";

const LONG = "Generate the synthetic population for every selected schema table";

describe("Button", () => {
  it("truncates a long string label and offers it whole as the title", () => {
    render(<Button>{LONG}</Button>);
    const button = screen.getByRole("button", { name: LONG });
    expect(button).toHaveAttribute("title", LONG);
    expect(screen.getByText(LONG)).toHaveClass("truncate");
    expect(button).toHaveClass("max-w-full", "whitespace-nowrap");
  });

  it("gives no title to a label that is not a plain string", () => {
    render(
      <Button>
        <strong>Save</strong>
      </Button>,
    );
    expect(screen.getByRole("button")).not.toHaveAttribute("title");
  });

  it("while loading cannot be clicked and shows the spinner instead of its icons", async () => {
    const onClick = vi.fn();
    const { container } = render(
      <Button
        loading
        onClick={onClick}
        leftIcon={<svg data-testid="left" />}
        rightIcon={<svg data-testid="right" />}
      >
        Save
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Save" });
    expect(button).toBeDisabled();
    await userEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    expect(container.querySelector('[class~="motion-safe:animate-spin"]')).not.toBeNull();
    expect(screen.queryByTestId("left")).toBeNull();
    expect(screen.queryByTestId("right")).toBeNull();
  });

  it("shows both icons and no spinner when not loading", () => {
    const { container } = render(
      <Button leftIcon={<svg data-testid="left" />} rightIcon={<svg data-testid="right" />}>
        Save
      </Button>,
    );
    expect(screen.getByTestId("left")).toBeInTheDocument();
    expect(screen.getByTestId("right")).toBeInTheDocument();
    expect(container.querySelector('[class*="animate-spin"]')).toBeNull();
    expect(screen.getByRole("button")).toBeEnabled();
  });
});
