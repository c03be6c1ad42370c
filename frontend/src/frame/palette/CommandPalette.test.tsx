import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import { CommandPalette, type PaletteCommand } from "./CommandPalette.tsx";

const noop = () => {};
const COMMANDS: PaletteCommand[] = [
  {
    id: "generate",
    label: "Generate population",
    hint: "Corvane",
    shortcut: "mod+g",
    onRun: noop,
  },
  { id: "lab", label: "Lab tools", hint: "Corvane", mode: "commands", onRun: noop },
  { id: "about", label: "Show about", hint: "Help", onRun: noop },
  { id: "home", label: "Home", hint: "App", onRun: noop },
  { id: "recent-crm", label: "crm", hint: "Schema", mode: "symbols", onRun: noop },
  {
    id: "recent-p1",
    label: "100 patients · SQL",
    hint: "Population",
    mode: "symbols",
    onRun: noop,
  },
];

function Harness({ commands = COMMANDS, onOpenChange = noop }: Partial<HarnessProps>) {
  const [open, setOpen] = useState(true);
  return (
    <ChordProvider>
      <button onClick={() => setOpen(true)}>Reopen</button>
      <CommandPalette
        open={open}
        onOpenChange={(next) => {
          onOpenChange(next);
          setOpen(next);
        }}
        commands={commands}
      />
    </ChordProvider>
  );
}
interface HarnessProps {
  commands: PaletteCommand[];
  onOpenChange: (open: boolean) => void;
}

function setup(props: Partial<HarnessProps> = {}) {
  const user = userEvent.setup();
  render(<Harness {...props} />);
  return { user, input: screen.getByRole("combobox") };
}

const rowLabels = () =>
  screen.queryAllByRole("option").map((row) => row.querySelector("span.flex-1")?.textContent);
/** The chip before the input, null without one. */
function modeChip(): string | null {
  const before = screen.getByRole("combobox").previousElementSibling;
  return before?.tagName === "SPAN" ? before.textContent : null;
}
const activeId = () => screen.getByRole("combobox").getAttribute("aria-activedescendant");

describe("CommandPalette", () => {
  it("is a described dialog with a combo box bound to its list", () => {
    setup();
    const dialog = screen.getByRole("dialog", { name: "Command palette" });
    expect(dialog).toHaveAccessibleDescription(
      "Type a command to run, or use arrow keys to browse.",
    );
    const input = screen.getByRole("combobox", { name: "Type a command…" });
    expect(input).toHaveFocus();
    expect(input).toHaveAttribute("aria-controls", screen.getByRole("listbox").id);
    expect(activeId()).toBe("command-generate");
    const first = screen.getByRole("option", { name: /Generate population/ });
    expect(first).toHaveAttribute("id", "command-generate");
    expect(first).toHaveAttribute("aria-selected", "true");
    expect(within(first).getByText("Corvane")).toHaveClass("uppercase");
    expect(first.querySelector("kbd")).not.toBeNull();
  });

  const ALL = COMMANDS.map((command) => command.label);
  it.each<[string, string | null, string[]]>([
    ["", null, ALL],
    ["@", "Symbols", ["crm", "100 patients · SQL"]],
    ["@sch", "Symbols", ["crm"]],
    ["@PAT", "Symbols", ["100 patients · SQL"]],
    [">", "Commands", ["Generate population", "Lab tools", "Show about", "Home"]],
    ["> ab", "Commands", ["Show about"]],
    ["ab", null, ["Lab tools", "Show about"]],
    ["pop", null, ["Generate population", "100 patients · SQL"]],
  ])("the query %j shows the chip %j and the rows %j", async (query, chip, labels) => {
    const { user, input } = setup();
    if (query !== "") await user.type(input, query);
    expect(rowLabels()).toEqual(labels);
    expect(modeChip()).toBe(chip);
  });

  it.each([
    ["@zzz", "No symbols match."],
    [">zzz", "No commands match."],
    ["zzz", "No commands match."],
  ])("an empty list for %j says %j", async (query, text) => {
    const { user, input } = setup();
    await user.type(input, query);
    expect(rowLabels()).toEqual([]);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(activeId()).toBeNull();
  });

  it("shows the prefix legend and no rows for ?", async () => {
    const { user, input } = setup();
    await user.type(input, "?");
    expect(screen.queryAllByRole("option")).toEqual([]);
    expect(screen.getByRole("heading", { name: "Prefix legend" })).toBeInTheDocument();
    for (const text of [
      "Filter to commands only.",
      "Filter to symbols (recent sessions, populations, etc.).",
      "Show this help legend.",
      "(none)",
      "Search across every entry.",
      "Show all keyboard shortcuts.",
    ]) {
      expect(screen.getByText(text)).toBeInTheDocument();
    }
    expect(modeChip()).toBe("Help");
  });

  it.each<[string, string]>([
    ["{ArrowUp}", "command-recent-p1"],
    ["{ArrowDown}", "command-lab"],
    ["{ArrowDown>6/}", "command-generate"],
    ["{ArrowUp}{ArrowDown}", "command-generate"],
    ["{ArrowUp}{ArrowUp}", "command-recent-crm"],
  ])("the keys %s wrap around to %s", async (keys, id) => {
    const { user } = setup();
    await user.keyboard(keys);
    expect(activeId()).toBe(id);
    expect(document.getElementById(id)).toHaveAttribute("aria-selected", "true");
  });

  it("moves the selection to the last row when the list shrinks below it", async () => {
    const { user, input } = setup();
    await user.keyboard("{ArrowUp}"); // the sixth and last row
    await user.type(input, "h");
    expect(rowLabels()).toEqual(["Show about", "Home", "crm"]);
    expect(activeId()).toBe("command-recent-crm");
    await user.type(input, "o");
    expect(rowLabels()).toEqual(["Show about", "Home"]);
    expect(activeId()).toBe("command-home");
    await user.type(input, "zz");
    expect(activeId()).toBeNull();
    await user.clear(input);
    expect(activeId()).toBe("command-generate");
  });

  it("selects the row under the pointer", async () => {
    const { user } = setup();
    await user.hover(screen.getByRole("option", { name: /Home/ }));
    expect(activeId()).toBe("command-home");
  });

  it("clears a mode on Escape and closes on the next one", async () => {
    const onOpenChange = vi.fn();
    const { user, input } = setup({ onOpenChange });
    await user.type(input, "@c");
    await user.keyboard("{Escape}");
    expect(input).toHaveValue("");
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes on Escape at once without a mode, and reopens reset", async () => {
    const { user, input } = setup();
    await user.type(input, "ho");
    await user.keyboard("{ArrowDown}{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Reopen" }));
    const reopened = screen.getByRole("combobox");
    expect(reopened).toHaveValue("");
    expect(reopened).toHaveFocus();
    expect(activeId()).toBe("command-generate");
  });

  it("keeps its rows while open, so a row arriving on top does not move the one pointed at", async () => {
    const calls: string[] = [];
    const run = (id: string) => () => calls.push(id);
    const first: PaletteCommand[] = [
      { id: "generate", label: "Generate population", onRun: run("generate") },
      { id: "learn", label: "Connect & learn schema", onRun: run("learn") },
    ];
    const user = userEvent.setup();
    const view = render(
      <ChordProvider>
        <CommandPalette open onOpenChange={noop} commands={first} />
      </ChordProvider>,
    );
    await user.hover(screen.getByRole("option", { name: "Generate population" }));
    const arrived = [{ id: "new", label: "Arrived", onRun: run("new") }, ...first];
    const rerender = (open: boolean) =>
      view.rerender(
        <ChordProvider>
          <CommandPalette open={open} onOpenChange={noop} commands={arrived} />
        </ChordProvider>,
      );
    rerender(true);
    expect(rowLabels()).toEqual(["Generate population", "Connect & learn schema"]);
    expect(activeId()).toBe("command-generate");
    await user.keyboard("{Enter}");
    await act(async () => {});
    expect(calls).toEqual(["generate"]);
    // The next opening shows the list as it is then.
    rerender(false);
    rerender(true);
    expect(rowLabels()).toEqual(["Arrived", "Generate population", "Connect & learn schema"]);
  });

  it.each<[string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>]>([
    ["Enter", (user) => user.keyboard("{ArrowDown}{Enter}")],
    ["a click", (user) => user.click(screen.getByRole("option", { name: /Lab tools/ }))],
  ])("runs a row on %s after closing", async (_name, act_) => {
    const calls: string[] = [];
    const commands = COMMANDS.map((command) => ({
      ...command,
      onRun: () => calls.push(`run ${command.id}`),
    }));
    const { user } = setup({ commands, onOpenChange: (open) => calls.push(`open ${open}`) });
    await act_(user);
    await act(async () => {});
    expect(calls).toEqual(["open false", "run lab"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
