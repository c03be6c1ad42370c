import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";

import { CONNECTION_STRING_NOTE, ConnectionStringField } from "./ConnectionStringField.tsx";

function Controlled({ showNote }: { showNote?: boolean }) {
  const [value, setValue] = useState("");
  return <ConnectionStringField value={value} onChange={setValue} showNote={showNote} />;
}

describe("ConnectionStringField", () => {
  it("is a masked field that password managers and autocompletion leave alone", () => {
    render(<Controlled />);
    const field = screen.getByLabelText("Connection String");
    expect(field).toHaveAttribute("type", "password");
    expect(field).toHaveAttribute("placeholder", "Host=localhost;Database=hospital;…");
    for (const [name, value] of [
      ["autocomplete", "off"],
      ["autocorrect", "off"],
      ["autocapitalize", "off"],
      ["spellcheck", "false"],
      ["data-lpignore", "true"],
      ["data-1p-ignore", "true"],
      ["data-bwignore", "true"],
    ]) {
      expect(field).toHaveAttribute(name, value);
    }
  });

  it("reveals and masks the value with a pressed toggle, keeping what was typed", () => {
    render(<Controlled />);
    const field = screen.getByLabelText("Connection String");
    fireEvent.change(field, { target: { value: "Host=x;Password=p" } });

    fireEvent.click(screen.getByRole("button", { name: "Show connection string" }));
    expect(field).toHaveAttribute("type", "text");
    const hide = screen.getByRole("button", { name: "Hide connection string" });
    expect(hide).toHaveAttribute("aria-pressed", "true");

    fireEvent.click(hide);
    expect(field).toHaveAttribute("type", "password");
    expect(screen.getByRole("button", { name: "Show connection string" })).toHaveAttribute(
      "aria-pressed",
      "false",
    );
    expect(field).toHaveValue("Host=x;Password=p");
  });

  it.each([
    ["by default", undefined, true],
    ["not when turned off", false, false],
  ])("has its note %s", (_case, showNote, shown) => {
    render(<Controlled showNote={showNote} />);
    expect(screen.queryByText(CONNECTION_STRING_NOTE) !== null).toBe(shown);
  });
});
