import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { useChord, useChordRegistry } from "./ChordContext";
import { ChordProvider } from "./ChordProvider";
import type { ChordScope } from "./registry";

interface Spec {
  chord: string;
  label: string;
  scope: ChordScope;
  testId: string;
}

const SURFACE: Spec[] = [
  { chord: "mod+g", label: "Generate population", scope: "surface", testId: "gen" },
  { chord: "alt+s", label: "Seed last population", scope: "surface", testId: "seed" },
];
const GLOBAL: Spec[] = [
  { chord: "mod+shift+c", label: "Copy CLI command", scope: "global", testId: "copy-cli" },
  { chord: "ctrl+b", label: "Toggle left pane", scope: "global", testId: "left" },
];

function Bind({ spec, onRun, enabled }: { spec: Spec; onRun?: () => void; enabled?: boolean }) {
  useChord({ ...spec, handler: () => onRun?.() }, enabled);
  return null;
}

const pressCheatsheet = () => fireEvent.keyDown(window, { key: "/", ctrlKey: true });
const rowLabels = (group: string) =>
  within(screen.getByRole("region", { name: group }))
    .getAllByRole("listitem")
    .map((li) => li.firstChild?.textContent);

afterEach(() => {
  vi.restoreAllMocks();
});

describe("useChord", () => {
  it("runs the latest handler, follows enabled, and unregisters on unmount", () => {
    const calls: string[] = [];
    function Host({ tag, enabled, shown }: { tag: string; enabled: boolean; shown: boolean }) {
      return shown ? (
        <Bind spec={GLOBAL[1]} enabled={enabled} onRun={() => calls.push(tag)} />
      ) : null;
    }
    const press = () => fireEvent.keyDown(window, { key: "b", ctrlKey: true });
    const view = render(
      <ChordProvider>
        <Host tag="first" enabled shown />
      </ChordProvider>,
    );
    const again = (tag: string, enabled: boolean, shown: boolean) =>
      view.rerender(
        <ChordProvider>
          <Host tag={tag} enabled={enabled} shown={shown} />
        </ChordProvider>,
      );
    press();
    again("second", true, true);
    press();
    again("second", false, true);
    press();
    again("third", true, true);
    press();
    again("third", true, false);
    press();
    expect(calls).toEqual(["first", "second", "third"]);
  });

  it("fires from a text field too", () => {
    const onRun = vi.fn();
    render(
      <ChordProvider>
        <Bind spec={SURFACE[1]} onRun={onRun} />
        <input aria-label="name" />
      </ChordProvider>,
    );
    fireEvent.keyDown(screen.getByLabelText("name"), { key: "s", altKey: true });
    expect(onRun).toHaveBeenCalledTimes(1);
  });

  it("does nothing outside a ChordProvider", () => {
    const onRun = vi.fn();
    let chords: readonly unknown[] = ["unset"];
    function Probe() {
      chords = useChordRegistry().chords;
      return <Bind spec={GLOBAL[1]} onRun={onRun} />;
    }
    render(<Probe />);
    fireEvent.keyDown(window, { key: "b", ctrlKey: true });
    expect(onRun).not.toHaveBeenCalled();
    expect(chords).toEqual([]);
  });
});

describe("ShortcutCheatsheet", () => {
  // The cheatsheet's own script, made ready once: each test then waits only for its opening.
  beforeAll(() => import("./ShortcutCheatsheet"));
  function Page({ extra = false, helpOpen = false }: { extra?: boolean; helpOpen?: boolean }) {
    return (
      <>
        {[...SURFACE.slice(0, 1), ...GLOBAL, ...SURFACE.slice(1)].map((spec) => (
          <Bind key={spec.testId} spec={spec} />
        ))}
        {extra && (
          <Bind spec={{ chord: "alt+r", label: "Re-run", scope: "global", testId: "rerun" }} />
        )}
        {helpOpen && <div role="dialog" aria-label="Help" />}
      </>
    );
  }

  function setup() {
    const view = render(
      <ChordProvider>
        <Page />
      </ChordProvider>,
    );
    const show = (props: { extra?: boolean; helpOpen?: boolean }) =>
      view.rerender(
        <ChordProvider>
          <Page {...props} />
        </ChordProvider>,
      );
    return { show, user: userEvent.setup() };
  }

  it("groups the rows by scope in registration order, its own chord last", async () => {
    const { show } = setup();
    show({ extra: true });
    act(pressCheatsheet);
    const dialog = await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
    expect(
      within(dialog)
        .getAllByRole("heading", { level: 3 })
        .map((h) => h.textContent),
    ).toEqual(["Global", "This surface"]);
    expect(rowLabels("Global")).toEqual([
      "Copy CLI command",
      "Toggle left pane",
      "Re-run",
      "Keyboard shortcuts",
    ]);
    expect(rowLabels("This surface")).toEqual(["Generate population", "Seed last population"]);
    expect(within(screen.getByTestId("cheatsheet")).getByText(/\//).tagName).toBe("KBD");
  });

  it("filters by label or chord text, trimmed and in any case, without empty groups", async () => {
    const { user } = setup();
    act(pressCheatsheet);
    const filter = await screen.findByPlaceholderText("Filter shortcuts…");
    expect(filter).toHaveFocus();
    await user.type(filter, "  SEED ");
    expect(screen.queryByRole("region", { name: "Global" })).toBeNull();
    expect(rowLabels("This surface")).toEqual(["Seed last population"]);
    await user.clear(filter);
    await user.type(filter, "shift+c");
    expect(rowLabels("Global")).toEqual(["Copy CLI command"]);
    await user.type(filter, "zzz");
    expect(screen.getByText("No shortcuts match.")).toBeInTheDocument();
  });

  it("Escape clears the filter first, then closes; reopening starts empty", async () => {
    const { user } = setup();
    act(pressCheatsheet);
    await user.type(await screen.findByPlaceholderText("Filter shortcuts…"), "seed");
    await user.keyboard("{Escape}");
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByPlaceholderText("Filter shortcuts…")).toHaveValue("");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();

    act(pressCheatsheet);
    await user.type(screen.getByPlaceholderText("Filter shortcuts…"), "seed");
    act(pressCheatsheet);
    expect(screen.queryByRole("dialog")).toBeNull();
    act(pressCheatsheet);
    expect(screen.getByPlaceholderText("Filter shortcuts…")).toHaveValue("");
  });

  it("does not open over another dialog", async () => {
    const { show } = setup();
    show({ helpOpen: true });
    act(pressCheatsheet);
    expect(screen.queryByRole("dialog", { name: "Keyboard shortcuts" })).toBeNull();
    show({ helpOpen: false });
    act(pressCheatsheet);
    expect(await screen.findByRole("dialog", { name: "Keyboard shortcuts" })).toBeInTheDocument();
  });

  it("openCheatsheet opens it with no key press, not over a dialog, and never closes it", async () => {
    let registry: ReturnType<typeof useChordRegistry> | null = null;
    function Probe({ helpOpen }: { helpOpen: boolean }) {
      registry = useChordRegistry();
      return helpOpen ? <div role="dialog" aria-label="Help" /> : null;
    }
    const view = render(
      <ChordProvider>
        <Probe helpOpen />
      </ChordProvider>,
    );
    const cheatsheet = () => screen.queryByRole("dialog", { name: "Keyboard shortcuts" });
    act(() => registry!.openCheatsheet());
    expect(cheatsheet()).toBeNull();
    view.rerender(
      <ChordProvider>
        <Probe helpOpen={false} />
      </ChordProvider>,
    );
    act(() => registry!.openCheatsheet());
    await waitFor(() => expect(cheatsheet()).toBeInTheDocument());
    act(() => registry!.openCheatsheet());
    expect(cheatsheet()).toBeInTheDocument();
  });
});

describe("ChordProvider state", () => {
  it("useChordRegistry lists the bindings and register answers a remover", () => {
    let registry: ReturnType<typeof useChordRegistry> | null = null;
    function Probe() {
      registry = useChordRegistry();
      return null;
    }
    render(
      <ChordProvider>
        <Probe />
      </ChordProvider>,
    );
    const labels = () => registry?.chords.map((c) => c.label);
    expect(labels()).toEqual(["Keyboard shortcuts"]);
    let remove = () => {};
    act(() => {
      remove = registry!.register({ ...GLOBAL[0], handler: () => {} });
    });
    expect(labels()).toEqual(["Copy CLI command", "Keyboard shortcuts"]);
    act(() => remove());
    expect(labels()).toEqual(["Keyboard shortcuts"]);
  });
});
