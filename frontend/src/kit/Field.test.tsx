import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import type { FieldMessages } from "./Field";
import { Input } from "./Input";
import { Textarea } from "./Textarea";

const FIELDS = [
  {
    name: "Input",
    make: (m: FieldMessages) => <Input aria-label="F" aria-describedby="h" {...m} />,
  },
  {
    name: "Textarea",
    make: (m: FieldMessages) => <Textarea aria-label="F" aria-describedby="h" {...m} />,
  },
];

const ORDER: { messages: FieldMessages; shown: string; status: string }[] = [
  { messages: { error: "E", warning: "W", success: "S" }, shown: "E", status: "error" },
  { messages: { warning: "W", success: "S" }, shown: "W", status: "warning" },
  { messages: { success: "S" }, shown: "S", status: "success" },
];

describe.each(FIELDS)("$name in the field frame", ({ make }) => {
  it.each(ORDER)("shows $shown alone, described by it after the caller's ids", (c) => {
    render(make(c.messages));
    const field = screen.getByRole("textbox", { name: "F" });
    const message = screen.getByText(c.shown);
    expect(message).toHaveClass(`text-status-${c.status}`);
    expect(field).toHaveClass(`border-status-${c.status}`);
    expect(field).toHaveAttribute("aria-describedby", `h ${message.id}`);
    expect(field.getAttribute("aria-invalid")).toBe(c.status === "error" ? "true" : null);
    expect(field.parentElement?.parentElement?.querySelectorAll("p")).toHaveLength(1);
  });
});
