import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import type { VantryPosture } from "../types.ts";
import type { PostureAvailability } from "./availability.ts";
import { PosturePicker } from "./PosturePicker.tsx";

const blockedRun: PostureAvailability = {
  available: false,
  reason: "Org policy",
  code: "autonomy-policy-blocked",
  remedyLabel: "Review capability and approval settings",
};

function setup(posture: VantryPosture = "explain") {
  const onChoose = vi.fn();
  render(
    <ChordProvider>
      <PosturePicker
        posture={posture}
        availability={{
          ask: { available: true },
          explain: { available: true },
          guide: { available: true },
          run: blockedRun,
        }}
        onChoose={onChoose}
      />
      <p>outside</p>
    </ChordProvider>,
  );
  const button = screen.getByRole("button", {
    name: `Vantry posture: ${posture[0].toUpperCase()}${posture.slice(1)}`,
  });
  return { onChoose, button };
}

const option = (name: RegExp) => screen.getByRole("option", { name });
const listbox = () => screen.queryByRole("listbox", { name: "Vantry posture" });

describe("PosturePicker", () => {
  it("lists the postures with hints, and an unavailable one with its reason and remedy", () => {
    const { button, onChoose } = setup();
    fireEvent.click(button);
    expect(option(/^Ask/)).toHaveTextContent("Ask a question about your work");
    expect(option(/^Explain/)).toHaveAttribute("aria-selected", "true");
    const run = option(/^Run/);
    expect(run).toHaveTextContent(
      "RunUnavailableOrg policyReview capability and approval settings",
    );
    expect(run).toHaveAttribute("data-code", "autonomy-policy-blocked");
    fireEvent.click(run);
    expect(onChoose).not.toHaveBeenCalled();
    expect(listbox()).toBeInTheDocument();
  });

  it("opens with the arrow keys on the selected option and moves with wrap-around", () => {
    const { button } = setup("explain");
    fireEvent.keyDown(button, { key: "ArrowDown" });
    expect(option(/^Explain/)).toHaveFocus();
    const steps: [string, RegExp][] = [
      ["ArrowUp", /^Ask/],
      ["ArrowUp", /^Run/],
      ["ArrowDown", /^Ask/],
      ["End", /^Run/],
      ["Home", /^Ask/],
    ];
    for (const [key, expected] of steps) {
      fireEvent.keyDown(document.activeElement as Element, { key });
      expect(option(expected)).toHaveFocus();
    }
  });

  it("Escape closes and returns focus to the button; so does choosing an available option", () => {
    const { button, onChoose } = setup("ask");
    fireEvent.keyDown(button, { key: "ArrowUp" });
    expect(option(/^Ask/)).toHaveFocus();
    fireEvent.keyDown(document.activeElement as Element, { key: "Escape" });
    expect(listbox()).not.toBeInTheDocument();
    expect(button).toHaveFocus();

    fireEvent.click(button);
    fireEvent.click(option(/^Guide/));
    expect(onChoose).toHaveBeenCalledWith("guide");
    expect(listbox()).not.toBeInTheDocument();
    expect(button).toHaveFocus();
  });

  it("a press outside closes the list", () => {
    const { button } = setup();
    fireEvent.click(button);
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(listbox()).not.toBeInTheDocument();
  });
});
