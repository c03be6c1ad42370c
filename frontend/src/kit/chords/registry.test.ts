import { afterEach, describe, expect, it, vi } from "vitest";
import { createChordRegistry, type ChordBinding, type ChordScope } from "./registry";

type Mods = Partial<Pick<KeyboardEventInit, "metaKey" | "ctrlKey" | "altKey" | "shiftKey">>;

function press(key: string, mods: Mods = {}): KeyboardEvent {
  return new KeyboardEvent("keydown", { key, cancelable: true, ...mods });
}

function bind(chord: string, label: string, scope: ChordScope = "global") {
  const handler = vi.fn();
  const binding: ChordBinding = { chord, label, scope, handler, testId: label };
  return binding;
}

/** Registers the bindings in order, dispatches the press and answers the label that ran. */
function run(bindings: ChordBinding[], event: KeyboardEvent): string | null {
  const registry = createChordRegistry();
  for (const binding of bindings) registry.register(binding);
  registry.dispatch(event);
  const ran = bindings.filter((b) => (b.handler as ReturnType<typeof vi.fn>).mock.calls.length);
  expect(ran.length).toBeLessThanOrEqual(1);
  return ran[0]?.label ?? null;
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("chord matching is exact about modifiers", () => {
  const cases: [string, string, Mods, boolean][] = [
    ["mod+g", "g", { ctrlKey: true }, true],
    ["mod+g", "g", { metaKey: true }, true],
    ["mod+g", "G", { metaKey: true }, true],
    ["mod+g", "g", { metaKey: true, ctrlKey: true }, true],
    ["mod+g", "g", { ctrlKey: true, shiftKey: true }, false],
    ["mod+g", "g", { ctrlKey: true, altKey: true }, false],
    ["mod+g", "g", {}, false],
    ["ctrl+b", "b", { ctrlKey: true }, true],
    ["ctrl+b", "b", { metaKey: true }, false],
    ["ctrl+b", "b", { ctrlKey: true, metaKey: true }, false],
    ["ctrl+alt+b", "b", { ctrlKey: true, altKey: true }, true],
    ["ctrl+alt+b", "b", { ctrlKey: true }, false],
    ["alt+s", "s", { altKey: true }, true],
    ["alt+s", "s", { altKey: true, ctrlKey: true }, false],
    ["alt+s", "s", { altKey: true, metaKey: true }, false],
    ["alt+s", "s", { altKey: true, shiftKey: true }, false],
    ["g", "g", { ctrlKey: true }, false],
    ["g", "g", {}, true],
    ["mod+shift+c", "C", { ctrlKey: true, shiftKey: true }, true],
    ["mod+shift+c", "c", { ctrlKey: true }, false],
    [" Mod + Shift + C ", "c", { metaKey: true, shiftKey: true }, true],
    ["\u2318+\u21e7+p", "p", { metaKey: true, shiftKey: true }, true],
    ["\u2303+\u2325+p", "p", { ctrlKey: true, altKey: true }, true],
    ["command+option+p", "p", { metaKey: true, altKey: true }, true],
    ["mod+/", "/", { metaKey: true, ctrlKey: true }, true],
    ["mod+a+k", "k", { ctrlKey: true }, true],
    ["mod+a+k", "a", { ctrlKey: true }, false],
    ["mod+", "", { ctrlKey: true }, false],
    ["mod+shift", "Shift", { ctrlKey: true, shiftKey: true }, false],
  ];

  it.each(cases)("%j on %j %j fires: %s", (chord, key, mods, fires) => {
    const binding = bind(chord, "x");
    const event = press(key, mods);
    expect(run([binding], event)).toBe(fires ? "x" : null);
    expect(event.defaultPrevented).toBe(fires);
  });
});

describe("chord precedence", () => {
  it.each([
    {
      name: "a surface binding beats a global one",
      bindings: () => [bind("alt+s", "global"), bind("alt+s", "surface", "surface")],
      event: press("s", { altKey: true }),
      expected: "surface",
    },
    {
      name: "the first in registration order wins among equals",
      bindings: () => [bind("mod+k", "first"), bind("mod+k", "second")],
      event: press("k", { ctrlKey: true }),
      expected: "first",
    },
    {
      name: "a ctrl chord wins while control is down",
      bindings: () => [bind("mod+b", "mod"), bind("ctrl+b", "ctrl")],
      event: press("b", { ctrlKey: true }),
      expected: "ctrl",
    },
    {
      name: "a mod chord takes meta alone",
      bindings: () => [bind("mod+b", "mod"), bind("ctrl+b", "ctrl")],
      event: press("b", { metaKey: true }),
      expected: "mod",
    },
    {
      name: "the surface filter comes before the ctrl preference",
      bindings: () => [bind("ctrl+b", "ctrl"), bind("mod+b", "surface", "surface")],
      event: press("b", { ctrlKey: true }),
      expected: "surface",
    },
  ])("$name", ({ bindings, event, expected }) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(run(bindings(), event)).toBe(expected);
  });
});

describe("registration", () => {
  it("keeps duplicates, warns with both labels, and the first one runs", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const registry = createChordRegistry();
    const first = bind("mod+k", "Open palette");
    const second = bind("ctrl+k", "Other", "surface");
    const third = bind("Mod+K", "Search");
    registry.register(first);
    registry.register(second);
    expect(warn).not.toHaveBeenCalled();
    registry.register(third);
    expect(registry.list()).toEqual([first, second, third]);
    expect(warn).toHaveBeenCalledTimes(1);
    const message = String(warn.mock.calls[0][0]);
    expect(message.startsWith("[chord-registry] duplicate chord")).toBe(true);
    for (const part of ["Mod+K", "global", "Open palette", "Search"]) {
      expect(message).toContain(part);
    }
    registry.dispatch(press("k", { metaKey: true }));
    expect(first.handler).toHaveBeenCalledTimes(1);
    expect(third.handler).not.toHaveBeenCalled();
  });

  it("removes exactly the binding it registered, once", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const registry = createChordRegistry();
    const a = bind("mod+k", "a");
    const b = bind("mod+k", "b");
    registry.register(a);
    const removeB = registry.register(b);
    const removeAgain = registry.register(b);
    removeB();
    removeB();
    expect(registry.list()).toEqual([a, b]);
    removeAgain();
    expect(registry.list()).toEqual([a]);
  });

  it("keeps a last binding after bindings registered later", () => {
    const registry = createChordRegistry();
    const listener = vi.fn();
    registry.subscribe(listener);
    const own = bind("mod+/", "own");
    const early = bind("mod+1", "early");
    const late = bind("mod+2", "late");
    registry.register(early);
    registry.registerLast(own);
    registry.register(late);
    expect(registry.list()).toEqual([early, late, own]);
    expect(listener).toHaveBeenCalledTimes(3);
    expect(registry.list()).toBe(registry.list());
  });
});
