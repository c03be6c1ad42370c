import { act, fireEvent, render, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ChordProvider } from "./chords/ChordProvider";
import { useIsNarrowViewport, useSettingsShortcut } from "./shellHooks";

type Mods = Partial<Pick<KeyboardEventInit, "metaKey" | "ctrlKey" | "altKey" | "shiftKey">>;

function Fields() {
  return (
    <div>
      <button type="button">plain</button>
      <input aria-label="input" />
      <textarea aria-label="textarea" />
      <select aria-label="select">
        <option>a</option>
      </select>
      <div contentEditable suppressContentEditableWarning>
        <span>editable</span>
      </div>
      <div contentEditable={false}>
        <span>not editable</span>
      </div>
    </div>
  );
}

describe("useSettingsShortcut", () => {
  const cases: [string, string, Mods, string | null, boolean][] = [
    ["control", ",", { ctrlKey: true }, "plain", true],
    ["meta", ",", { metaKey: true }, "plain", true],
    ["on the window", ",", { ctrlKey: true }, null, true],
    ["without a modifier", ",", {}, "plain", false],
    ["with alt", ",", { ctrlKey: true, altKey: true }, "plain", false],
    ["with shift", ",", { metaKey: true, shiftKey: true }, "plain", false],
    ["another key", ".", { ctrlKey: true }, "plain", false],
    ["from an input", ",", { ctrlKey: true }, "input", false],
    ["from a text area", ",", { ctrlKey: true }, "textarea", false],
    ["from a select", ",", { ctrlKey: true }, "select", true],
    ["inside an editable element", ",", { ctrlKey: true }, "editable", false],
    ["inside a non-editable element", ",", { ctrlKey: true }, "not editable", true],
  ];

  it.each(cases)("%s: fires %s", (_name, key, mods, targetName, fires) => {
    const handler = vi.fn();
    function Host() {
      useSettingsShortcut(handler);
      return <Fields />;
    }
    const view = render(
      <ChordProvider>
        <Host />
      </ChordProvider>,
    );
    const target =
      targetName === null
        ? window
        : (view.queryByLabelText(targetName) ?? view.getByText(targetName));
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...mods });
    fireEvent(target, event);
    expect(handler).toHaveBeenCalledTimes(fires ? 1 : 0);
    expect(event.defaultPrevented).toBe(fires);
  });

  it("calls the latest handler and stops listening once unmounted", () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = renderHook(({ h }) => useSettingsShortcut(h), {
      initialProps: { h: first },
      wrapper: ChordProvider,
    });
    rerender({ h: second });
    fireEvent.keyDown(window, { key: ",", ctrlKey: true });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    unmount();
    fireEvent.keyDown(window, { key: ",", ctrlKey: true });
    expect(second).toHaveBeenCalledTimes(1);
  });
});

describe("useIsNarrowViewport", () => {
  const initialWidth = window.innerWidth;
  const resizeTo = (width: number) =>
    act(() => {
      window.innerWidth = width;
      window.dispatchEvent(new Event("resize"));
    });
  afterEach(() => {
    window.innerWidth = initialWidth;
  });

  it("follows resizes against 768 pixels by default or the breakpoint given", () => {
    resizeTo(1024);
    const byDefault = renderHook(() => useIsNarrowViewport());
    const given = renderHook(() => useIsNarrowViewport(1100));
    expect([byDefault.result.current, given.result.current]).toEqual([false, true]);
    resizeTo(767);
    expect([byDefault.result.current, given.result.current]).toEqual([true, true]);
    resizeTo(768);
    expect(byDefault.result.current).toBe(false);
    resizeTo(1100);
    expect(given.result.current).toBe(false);
  });
});
