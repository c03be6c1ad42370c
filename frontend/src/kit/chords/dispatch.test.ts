import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KeyPress } from "./chordText";
import { createChordRegistry, type ChordScope, type Shortcut } from "./registry";

interface Spec {
  name: string;
  chord: string;
  scope?: ChordScope;
  capture?: boolean;
  skipTextFields?: boolean;
  anyModifiers?: boolean;
  /** The handler answers false. */
  declines?: boolean;
  keys?: (press: KeyPress) => boolean;
  keepDefault?: boolean;
}

interface Press extends KeyboardEventInit {
  /** Where the press starts; a plain button when absent. */
  from?: "input" | "editable";
  /** The page's own listener on the document prevents the default action. */
  pagePrevents?: boolean;
}

interface Case {
  name: string;
  shortcuts: Spec[];
  press: Press;
  /** The shortcuts that ran, in order. */
  ran: string[];
  prevented: boolean;
  /** Whether the page's own listener on the document saw the press. */
  pageSaw: boolean;
}

const withControl = (press: KeyPress) => press.ctrlKey;

const CASES: Case[] = [
  {
    name: "an open layer takes a press before surface and global shortcuts, the newest first",
    shortcuts: [
      { name: "global", chord: "escape", capture: true },
      { name: "surface", chord: "escape", scope: "surface", capture: true },
      { name: "older layer", chord: "escape", scope: "layer", capture: true },
      { name: "newer layer", chord: "escape", scope: "layer", capture: true },
      { name: "bubbling surface", chord: "escape", scope: "surface" },
    ],
    press: { key: "Escape" },
    ran: ["newer layer"],
    prevented: true,
    pageSaw: false,
  },
  {
    name: "a layer that claims keys by a rule holds them and leaves their default action",
    shortcuts: [
      { name: "page", chord: "mod+g", capture: true },
      {
        name: "welcome",
        chord: "mod+any",
        scope: "layer",
        capture: true,
        keys: withControl,
        keepDefault: true,
      },
    ],
    press: { key: "g", ctrlKey: true },
    ran: ["welcome"],
    prevented: false,
    pageSaw: false,
  },
  {
    name: "a press the layer's rule leaves goes on to the page's shortcuts",
    shortcuts: [
      { name: "page", chord: "alt+s", capture: true },
      { name: "welcome", chord: "mod+any", scope: "layer", capture: true, keys: withControl },
    ],
    press: { key: "s", altKey: true },
    ran: ["page"],
    prevented: true,
    pageSaw: false,
  },
  {
    name: "a layer that declines runs first and leaves the press to the page and its shortcuts",
    shortcuts: [
      { name: "page", chord: "escape", scope: "surface" },
      { name: "mark", chord: "escape", scope: "layer", capture: true, declines: true },
    ],
    press: { key: "Escape" },
    ran: ["mark", "page"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "a surface shortcut beats a global one of the same chord",
    shortcuts: [
      { name: "global", chord: "escape" },
      { name: "surface", chord: "escape", scope: "surface" },
    ],
    press: { key: "Escape" },
    ran: ["surface"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "a capture shortcut runs before the page, which then does not see the press",
    shortcuts: [{ name: "clear", chord: "escape", scope: "surface", capture: true }],
    press: { key: "Escape", from: "input" },
    ran: ["clear"],
    prevented: true,
    pageSaw: false,
  },
  {
    name: "a capture shortcut keeps the press from the bubbling ones",
    shortcuts: [
      { name: "close", chord: "escape", scope: "surface" },
      { name: "clear", chord: "escape", scope: "surface", capture: true },
    ],
    press: { key: "Escape" },
    ran: ["clear"],
    prevented: true,
    pageSaw: false,
  },
  {
    name: "a bubbling shortcut leaves a press the page already handled",
    shortcuts: [{ name: "close", chord: "escape", scope: "surface" }],
    press: { key: "Escape", pagePrevents: true },
    ran: [],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "presses from text fields run shortcuts",
    shortcuts: [{ name: "seed", chord: "alt+s" }],
    press: { key: "s", altKey: true, from: "input" },
    ran: ["seed"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "a shortcut that skips text fields leaves a press from an input",
    shortcuts: [{ name: "settings", chord: "mod+,", skipTextFields: true }],
    press: { key: ",", ctrlKey: true, from: "input" },
    ran: [],
    prevented: false,
    pageSaw: true,
  },
  {
    name: "a shortcut that skips text fields leaves a press from an editable element",
    shortcuts: [{ name: "settings", chord: "mod+,", skipTextFields: true }],
    press: { key: ",", metaKey: true, from: "editable" },
    ran: [],
    prevented: false,
    pageSaw: true,
  },
  {
    name: "a shortcut that skips text fields runs for a press from a button",
    shortcuts: [{ name: "settings", chord: "mod+,", skipTextFields: true }],
    press: { key: ",", ctrlKey: true },
    ran: ["settings"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "a skipping shortcut gives way to one that takes text fields",
    shortcuts: [
      { name: "skips", chord: "mod+k", skipTextFields: true },
      { name: "takes", chord: "mod+k" },
    ],
    press: { key: "k", ctrlKey: true, from: "input" },
    ran: ["takes"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "a press the input method is composing runs nothing",
    shortcuts: [{ name: "clear", chord: "escape", scope: "surface", capture: true }],
    press: { key: "Escape", isComposing: true, from: "input" },
    ran: [],
    prevented: false,
    pageSaw: true,
  },
  {
    name: "a composing press reported by its key code runs nothing",
    shortcuts: [{ name: "palette", chord: "mod+k" }],
    press: { key: "k", ctrlKey: true, keyCode: 229, from: "input" },
    ran: [],
    prevented: false,
    pageSaw: true,
  },
  {
    name: "a repeated press runs the shortcut again",
    shortcuts: [{ name: "palette", chord: "mod+k" }],
    press: { key: "k", metaKey: true, repeat: true },
    ran: ["palette"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "a handler that answers false leaves the default action and the other shortcuts",
    shortcuts: [
      { name: "trap", chord: "tab", scope: "surface", declines: true },
      { name: "global", chord: "tab" },
    ],
    press: { key: "Tab" },
    ran: ["trap"],
    prevented: false,
    pageSaw: true,
  },
  {
    name: "a chord that takes any modifiers fires with shift held, the key in either case",
    shortcuts: [{ name: "palette", chord: "mod+k", anyModifiers: true }],
    press: { key: "K", ctrlKey: true, shiftKey: true },
    ran: ["palette"],
    prevented: true,
    pageSaw: true,
  },
  {
    name: "an exact chord does not fire with a modifier beyond its own",
    shortcuts: [{ name: "palette", chord: "mod+k" }],
    press: { key: "K", ctrlKey: true, shiftKey: true },
    ran: [],
    prevented: false,
    pageSaw: true,
  },
  {
    name: "a chord that takes any modifiers still needs its own",
    shortcuts: [{ name: "palette", chord: "mod+k", anyModifiers: true }],
    press: { key: "k", shiftKey: true },
    ran: [],
    prevented: false,
    pageSaw: true,
  },
];

let stopListening = () => {};
afterEach(() => {
  stopListening();
  document.body.innerHTML = "";
});

beforeEach(() => {
  document.body.innerHTML =
    '<input aria-label="field" /><button>plain</button>' +
    "<div contenteditable><span>editable</span></div>";
});

function startFor(from: Press["from"]): Element {
  switch (from) {
    case "input":
      return document.querySelector("input")!;
    case "editable":
      return document.querySelector("span")!;
    default:
      return document.querySelector("button")!;
  }
}

describe("keyboard dispatch", () => {
  it.each(CASES)("$name", ({ shortcuts, press, ran, prevented, pageSaw }) => {
    const registry = createChordRegistry();
    stopListening = registry.listen(window);
    const order: string[] = [];
    for (const spec of shortcuts) {
      const shortcut: Shortcut = {
        chord: spec.chord,
        scope: spec.scope ?? "global",
        capture: spec.capture,
        skipTextFields: spec.skipTextFields,
        anyModifiers: spec.anyModifiers,
        keys: spec.keys,
        keepDefault: spec.keepDefault,
        handler: () => {
          order.push(spec.name);
          return spec.declines ? false : undefined;
        },
      };
      registry.register(shortcut);
    }
    let seen = false;
    const page = (event: KeyboardEvent) => {
      seen = true;
      if (press.pagePrevents) event.preventDefault();
    };
    document.addEventListener("keydown", page);
    const { from, pagePrevents: _ignored, ...init } = press;
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    startFor(from).dispatchEvent(event);
    document.removeEventListener("keydown", page);
    expect(order).toEqual(ran);
    expect(event.defaultPrevented).toBe(prevented);
    expect(seen).toBe(pageSaw);
  });

  it("shows every press to its watchers first, a press a capture shortcut takes too", () => {
    const registry = createChordRegistry();
    stopListening = registry.listen(window);
    const order: string[] = [];
    registry.register({
      chord: "tab",
      scope: "layer",
      capture: true,
      handler: () => void order.push("shortcut"),
    });
    const unwatch = registry.watch((event) => order.push(`watch ${event.key}`));
    const press = (key: string) =>
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    press("Tab");
    press("a");
    unwatch();
    press("Tab");
    expect(order).toEqual(["watch Tab", "shortcut", "watch a", "shortcut"]);
  });

  it("stops dispatching once the listener is removed", () => {
    const registry = createChordRegistry();
    const handler = vi.fn();
    registry.register({ chord: "mod+k", scope: "global", handler });
    registry.listen(window)();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", ctrlKey: true }));
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("unlisted shortcuts", () => {
  it("stay out of the cheatsheet's list and its duplicate warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const registry = createChordRegistry();
    const listener = vi.fn();
    registry.subscribe(listener);
    const cheatsheet: Shortcut = {
      chord: "mod+/",
      label: "Keyboard shortcuts",
      testId: "cheatsheet",
      scope: "global",
      handler: vi.fn(),
    };
    registry.register({ chord: "tab", scope: "surface", handler: vi.fn() });
    registry.register({ chord: "tab", scope: "surface", handler: vi.fn() });
    registry.register(cheatsheet);
    expect(registry.list()).toEqual([cheatsheet]);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});
