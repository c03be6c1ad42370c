import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { Input } from "./Input";

describe("Input", () => {
  it.each([
    {
      name: "error before success",
      props: { error: "Port is required", success: "Looks good" },
      shown: "Port is required",
      hidden: "Looks good",
      colour: "-status-error",
      invalid: "true",
    },
    {
      name: "warning before success",
      props: { warning: "Port is unusual", success: "Looks good" },
      shown: "Port is unusual",
      hidden: "Looks good",
      colour: "-status-warning",
      invalid: null,
    },
  ])("shows one message, $name", ({ props, shown, hidden, colour, invalid }) => {
    render(<Input aria-label="Port" aria-describedby="port-help" {...props} />);
    const input = screen.getByRole("textbox", { name: "Port" });
    const message = screen.getByText(shown);
    expect(screen.queryByText(hidden)).toBeNull();
    expect(message.className).toContain(colour);
    expect(input.className).toContain(colour);
    expect(input.getAttribute("aria-invalid")).toBe(invalid);
    expect(input.getAttribute("aria-describedby")).toBe(`port-help ${message.id}`);
  });

  it("keeps the caller's description alone and is not invalid without a message", () => {
    render(<Input aria-label="Port" aria-describedby="port-help" />);
    const input = screen.getByRole("textbox", { name: "Port" });
    expect(input).toHaveAttribute("aria-describedby", "port-help");
    expect(input).not.toHaveAttribute("aria-invalid");
  });
});
