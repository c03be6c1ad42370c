import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { Modal } from "./Modal";
import { Select, SelectGroup, SelectItem, SelectSeparator } from "./Select";

// jsdom lacks what the list box uses to position and scroll itself.
beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

function Dialects({ onValueChange }: { onValueChange?: (value: string) => void }) {
  const [value, setValue] = useState("");
  return (
    <Select
      ariaLabel="Dialect"
      value={value}
      onValueChange={(next) => {
        setValue(next);
        onValueChange?.(next);
      }}
    >
      <SelectGroup label="Relational">
        <SelectItem value="postgres">PostgreSQL</SelectItem>
        <SelectItem value="sqlserver">SQL Server</SelectItem>
      </SelectGroup>
      <SelectSeparator />
      <SelectItem value="sqlite" disabled>
        SQLite
      </SelectItem>
    </Select>
  );
}

describe("Select", () => {
  it("shows the placeholder, then the chosen item", async () => {
    const user = userEvent.setup();
    const onValueChange = vi.fn();
    render(<Dialects onValueChange={onValueChange} />);
    const trigger = screen.getByRole("combobox", { name: "Dialect" });
    expect(trigger).toHaveTextContent("Select...");

    await user.click(trigger);
    expect(screen.getByRole("option", { name: "SQLite" })).toHaveAttribute("aria-disabled", "true");
    await user.click(screen.getByRole("option", { name: "SQL Server" }));
    expect(onValueChange).toHaveBeenCalledWith("sqlserver");
    expect(trigger).toHaveTextContent("SQL Server");
  });

  it("opens its list inside a modal's layer, so it keeps the modal's accent", async () => {
    const user = userEvent.setup();
    render(
      <div data-product-accent="mint">
        <button autoFocus>frame</button>
        <Modal open onOpenChange={() => {}} title="Help & feedback">
          <Dialects />
        </Modal>
      </div>,
    );
    await user.click(screen.getByRole("combobox", { name: "Dialect" }));
    const list = screen.getByRole("listbox");
    expect(list.closest("[data-product-accent]")).toHaveAttribute("data-product-accent", "mint");
    expect(list).toHaveClass("z-modal");
  });
});
