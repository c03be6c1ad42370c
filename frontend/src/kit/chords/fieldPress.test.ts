import { afterEach, describe, expect, it, vi } from "vitest";
import { createChordRegistry, fieldTakesPress, isEditableTarget } from "./registry";

// Each kind of element a press can start from, and whether it takes typing.
const KINDS: [string, string, boolean][] = [
  ["a text input", '<input id="t" />', true],
  ["an input of an unknown type", '<input id="t" type="bogus" />', true],
  ...["text", "search", "email", "url", "tel", "password", "number"].map(
    (type): [string, string, boolean] => [
      `a ${type} input`,
      `<input id="t" type="${type}" />`,
      true,
    ],
  ),
  ...["date", "datetime-local", "month", "time", "week"].map((type): [string, string, boolean] => [
    `a ${type} input`,
    `<input id="t" type="${type}" />`,
    true,
  ]),
  ["a text area", '<textarea id="t"></textarea>', true],
  ["editable content", '<div contenteditable="true"><span id="t">x</span></div>', true],
  [
    "content editable turned off",
    '<div contenteditable="false"><span id="t">x</span></div>',
    false,
  ],
  ...["radio", "checkbox", "button", "submit", "reset", "image", "range", "color", "file"].map(
    (type): [string, string, boolean] => [
      `a ${type} input`,
      `<input id="t" type="${type}" />`,
      false,
    ],
  ),
  ["a native select", '<select id="t"><option>a</option></select>', false],
  ["a select trigger", '<button id="t" role="combobox">Pick</button>', false],
  ["a radio button", '<button id="t" role="radio">Advisory</button>', false],
  ["a switch", '<button id="t" role="switch">Allow override</button>', false],
  ["a plain button", '<button id="t">Save</button>', false],
];

function target(html: string): Element {
  document.body.innerHTML = html;
  return document.getElementById("t")!;
}

afterEach(() => {
  document.body.innerHTML = "";
});

describe("which elements are text fields", () => {
  it.each(KINDS)("%s: %s", (_name, html, editable) => {
    expect(isEditableTarget(target(html))).toBe(editable);
  });

  it("answers false for a target that is no element", () => {
    expect(isEditableTarget(window)).toBe(false);
    expect(isEditableTarget(null)).toBe(false);
  });
});

// The presses a shortcut that skips text fields sees, by the element they come from.
const PICK_LISTS = [
  '<select id="t"><option>a</option></select>',
  '<button id="t" role="combobox">Pick</button>',
];

describe("the presses a field keeps for itself", () => {
  const press = (key: string, mods: Partial<KeyboardEventInit> = {}) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });

  it.each(PICK_LISTS)("a pick list keeps its plain keys, not Escape, Tab or chords: %s", (html) => {
    const list = target(html);
    for (const key of ["a", "ArrowDown", "ArrowUp", " ", "Enter", "Home", "End"]) {
      expect(fieldTakesPress(list, press(key)), key).toBe(true);
    }
    expect(fieldTakesPress(list, press("Escape"))).toBe(false);
    expect(fieldTakesPress(list, press("Tab", { shiftKey: true }))).toBe(false);
    expect(fieldTakesPress(list, press(",", { ctrlKey: true }))).toBe(false);
    expect(fieldTakesPress(list, press("k", { metaKey: true }))).toBe(false);
    expect(fieldTakesPress(list, press("s", { altKey: true }))).toBe(false);
  });

  it("a text field keeps every press; a radio none", () => {
    expect(fieldTakesPress(target('<input id="t" />'), press("Escape"))).toBe(true);
    expect(fieldTakesPress(target('<input id="t" />'), press(",", { ctrlKey: true }))).toBe(true);
    const radio = target('<input id="t" type="radio" />');
    expect(fieldTakesPress(radio, press("Escape"))).toBe(false);
    expect(fieldTakesPress(radio, press("ArrowDown"))).toBe(false);
  });
});

describe("a shortcut that skips text fields", () => {
  const ESCAPE = { key: "Escape" };
  // The element, the shortcut's chord, the press, and whether the shortcut runs.
  const cases: [string, string, string, KeyboardEventInit, boolean][] = [
    ["a radio input", '<input id="t" type="radio" />', "escape", ESCAPE, true],
    ["a check box", '<input id="t" type="checkbox" />', "escape", ESCAPE, true],
    ["a radio button", '<button id="t" role="radio">A</button>', "escape", ESCAPE, true],
    ["a select trigger", PICK_LISTS[1], "escape", ESCAPE, true],
    ["a native select", PICK_LISTS[0], "escape", ESCAPE, true],
    ["a native select", PICK_LISTS[0], "mod+,", { key: ",", ctrlKey: true }, true],
    ["a native select", PICK_LISTS[0], "e", { key: "e" }, false],
    ["a password input", '<input id="t" type="password" />', "escape", ESCAPE, false],
    ["a text area", '<textarea id="t"></textarea>', "escape", ESCAPE, false],
  ];

  it.each(cases)("from %s, %s runs: %o %s", (_name, html, chord, init, runs) => {
    const registry = createChordRegistry();
    const stop = registry.listen(window);
    const handler = vi.fn();
    registry.register({ chord, scope: "global", skipTextFields: true, handler });
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    target(html).dispatchEvent(event);
    stop();
    expect(handler).toHaveBeenCalledTimes(runs ? 1 : 0);
    expect(event.defaultPrevented).toBe(runs);
  });
});
