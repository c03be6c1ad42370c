import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { EmptyState } from "./EmptyState";

describe("EmptyState", () => {
  it("renders its title, action, example chips and CLI hint", async () => {
    const user = userEvent.setup();
    const onAction = vi.fn();
    const onChip = vi.fn();
    const hint = "corvane generate --patients 1000 --state WA";
    render(
      <EmptyState
        title="No runs yet"
        description="Kick off a run."
        action={{ label: "Start", onClick: onAction }}
        exampleChips={[{ label: "1,000 patients", onClick: onChip }]}
        cliHint={hint}
      />,
    );
    expect(screen.getByRole("heading", { level: 3, name: "No runs yet" })).toBeInTheDocument();
    expect(screen.getByText("Try")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Start" }));
    await user.click(screen.getByRole("button", { name: "1,000 patients" }));
    expect(onAction).toHaveBeenCalledOnce();
    expect(onChip).toHaveBeenCalledOnce();
    expect(screen.getByText(hint)).toHaveAttribute("title", hint);
  });

  it.each([
    { variant: undefined, className: "text-text-inverse" },
    { variant: "secondary" as const, className: "border-border-default" },
  ])("draws a $variant action as the matching button", ({ variant, className }) => {
    render(<EmptyState title="Empty" action={{ label: "Go", onClick: () => {}, variant }} />);
    expect(screen.getByRole("button", { name: "Go" })).toHaveClass(className);
  });
});
