import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";

import { NumericInput } from "./NumericInput";

function Field({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  return <NumericInput aria-label="Size" min={10} max={100} value={text} onValueChange={setText} />;
}

const field = () => screen.getByRole("spinbutton", { name: "Size" });

describe("NumericInput", () => {
  it("keeps what is typed, letters included, in a text field with numeric input mode", async () => {
    render(<Field initial="" />);
    await userEvent.type(field(), "42abc");
    expect(field()).toHaveValue("42abc");
    expect(field()).toHaveAttribute("type", "text");
    expect(field()).toHaveAttribute("inputmode", "numeric");
    expect(field()).toHaveAttribute("aria-valuenow", "42");
    expect(field()).toHaveAttribute("aria-valuemin", "10");
    expect(field()).toHaveAttribute("aria-valuemax", "100");
    await userEvent.clear(field());
    expect(field()).not.toHaveAttribute("aria-valuenow");
  });

  it.each([
    ["50", "{ArrowUp}", "51"],
    ["50", "{ArrowDown}{ArrowDown}", "48"],
    ["42abc", "{ArrowUp}", "43"],
    ["12.5", "{ArrowUp}", "13"],
    ["12.5", "{ArrowDown}", "12"],
    ["100", "{ArrowUp}", "100"],
    ["500", "{ArrowDown}", "100"],
    ["10", "{ArrowDown}", "10"],
    ["", "{ArrowUp}", "10"],
    ["abc", "{ArrowDown}", "10"],
  ])("from %j, %s steps to %j within the bounds", async (initial, keys, stepped) => {
    render(<Field initial={initial} />);
    await userEvent.click(field());
    await userEvent.keyboard(keys);
    expect(field()).toHaveValue(stepped);
  });
});
