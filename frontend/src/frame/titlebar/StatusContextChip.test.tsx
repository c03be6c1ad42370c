import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { StatusContextChip } from "./StatusContextChip";
import { stubResizeObserver } from "./testSupport";

beforeAll(stubResizeObserver);

const OPTIONS = [
  { id: "a", label: "Alpha" },
  { id: "b", label: "Beta" },
  { id: "c", label: "Gamma" },
];

function renderChip(activeId?: string, onSelect = vi.fn()) {
  render(
    <>
      <StatusContextChip
        kind="Schema"
        activeId={activeId}
        options={OPTIONS}
        onSelect={onSelect}
        ariaLabel="Switch schema"
        triggerTestId="chip"
        menuTestId="chip-menu"
      />
      <button type="button">Elsewhere</button>
    </>,
  );
  return { trigger: screen.getByTestId("chip"), onSelect };
}

describe("StatusContextChip label", () => {
  it.each([
    ["a matching option", OPTIONS, "b", undefined, "Beta"],
    ["an id matching no option", OPTIONS, "zzz", undefined, "zzz"],
    ["an id without options", [], "schema-7", undefined, "schema-7"],
    ["neither", OPTIONS, undefined, undefined, "—"],
    ["neither, with a placeholder", [], undefined, "none yet", "none yet"],
  ])("%s", (_case, options, activeId, placeholder, label) => {
    render(
      <StatusContextChip
        kind="Schema"
        options={options}
        activeId={activeId}
        placeholder={placeholder}
        triggerTestId="chip"
      />,
    );
    expect(screen.getByTestId("chip")).toHaveTextContent(`Schema${label}`);
  });

  it("is plain text without options", () => {
    render(<StatusContextChip kind="Schema" activeId="x" ariaLabel="Switch schema" />);
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("StatusContextChip menu", () => {
  it("opens on the active option, only it in the tab order, and checks it", async () => {
    const { trigger } = renderChip("b");
    expect(trigger).toHaveAttribute("aria-haspopup", "menu");
    await userEvent.click(trigger);
    expect(trigger).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByRole("menu", { name: "Switch schema" })).toHaveAttribute(
      "data-testid",
      "chip-menu",
    );
    const active = screen.getByTestId("chip-menu-item-b");
    expect(active).toHaveFocus();
    expect(active).toHaveAttribute("aria-checked", "true");
    expect(screen.getAllByRole("menuitemradio").map((item) => item.tabIndex)).toEqual([-1, 0, -1]);

    await userEvent.click(trigger);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    ["Arrow Up on the first goes to the last", undefined, ["{ArrowUp}"], "c"],
    ["Arrow Down on the last goes to the first", "c", ["{ArrowDown}"], "a"],
    ["End then Home", undefined, ["{End}", "{Home}"], "a"],
    ["End", "a", ["{End}"], "c"],
    ["Arrow Down twice", undefined, ["{ArrowDown}", "{ArrowDown}"], "c"],
  ])("%s", async (_case, activeId, keys, focused) => {
    const { trigger } = renderChip(activeId);
    await userEvent.click(trigger);
    for (const key of keys) await userEvent.keyboard(key);
    expect(screen.getByTestId(`chip-menu-item-${focused}`)).toHaveFocus();
  });

  it("Escape closes and returns the focus to the chip", async () => {
    const { trigger, onSelect } = renderChip("a");
    await userEvent.click(trigger);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(trigger).toHaveFocus();
    expect(onSelect).not.toHaveBeenCalled();
  });

  it("choosing an item selects it, closes and returns the focus", async () => {
    const { trigger, onSelect } = renderChip("a");
    await userEvent.click(trigger);
    await userEvent.keyboard("{ArrowDown}{Enter}");
    expect(onSelect).toHaveBeenCalledWith("b");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(trigger).toHaveFocus();
  });

  it("a press outside closes without taking the focus back", async () => {
    const { trigger, onSelect } = renderChip("a");
    await userEvent.click(trigger);
    fireEvent.mouseDown(screen.getByRole("button", { name: "Elsewhere" }));
    expect(screen.queryByRole("menu")).toBeNull();
    expect(trigger).not.toHaveFocus();
    expect(onSelect).not.toHaveBeenCalled();
  });
});
