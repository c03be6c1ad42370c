import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { Composer, type ComposerProps } from "./Composer.tsx";

function setup(overrides: Partial<ComposerProps> = {}) {
  const props: ComposerProps = {
    posture: "ask",
    draft: "hello",
    streaming: false,
    onDraftChange: vi.fn(),
    onSend: vi.fn(),
    ...overrides,
  };
  render(<Composer {...props} />);
  return { props, field: screen.getByRole("textbox", { name: "Message Vantry" }) };
}

describe("Composer", () => {
  it("binds the draft: shows it and reports every change", () => {
    const { props, field } = setup();
    expect(field).toHaveValue("hello");
    fireEvent.change(field, { target: { value: "hello there" } });
    expect(props.onDraftChange).toHaveBeenCalledWith("hello there");
  });

  it.each([
    { name: "Enter", init: {}, sends: true },
    { name: "Shift+Enter", init: { shiftKey: true }, sends: false },
    { name: "Enter while composing", init: { isComposing: true }, sends: false },
  ])("$name sends: $sends", ({ init, sends }) => {
    const { props, field } = setup();
    const event = fireEvent.keyDown(field, { key: "Enter", ...init });
    expect(props.onSend).toHaveBeenCalledTimes(sends ? 1 : 0);
    // A new line is left to the field whenever nothing is sent.
    expect(event).toBe(!sends);
  });

  it.each([
    { name: "an empty draft", draft: "   ", streaming: false, enabled: false },
    { name: "a streaming answer", draft: "hi", streaming: true, enabled: false },
    { name: "a draft", draft: "hi", streaming: false, enabled: true },
  ])("with $name the send button is enabled: $enabled", ({ draft, streaming, enabled }) => {
    const { field } = setup({ draft, streaming });
    const send = screen.getByRole("button", { name: "Send message" });
    expect(send).toHaveAttribute("title", "Send (Enter)");
    expect(send.hasAttribute("disabled")).toBe(!enabled);
    expect(field.hasAttribute("disabled")).toBe(streaming);
  });

  it.each([
    { posture: "ask", placeholder: "Ask a question…" },
    { posture: "explain", placeholder: "What should Vantry explain from this view?" },
    { posture: "guide", placeholder: "Describe the outcome you want…" },
    { posture: "run", placeholder: "Describe the outcome you want…" },
  ] as const)("shows the $posture placeholder", ({ posture, placeholder }) => {
    const { field } = setup({ posture });
    expect(field).toHaveAttribute("placeholder", placeholder);
  });
});
