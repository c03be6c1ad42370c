import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import { subscribeFramed, useFramedStore } from "./useFramedStore.ts";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame"] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("subscribeFramed", () => {
  it("tells of the first change at once and of the rest once per frame", () => {
    const store = createStore(() => ({ n: 0 }));
    const listener = vi.fn();
    const stop = subscribeFramed(store, listener);
    for (let n = 1; n <= 1000; n++) store.setState({ n });
    expect(listener).toHaveBeenCalledTimes(1);
    vi.advanceTimersToNextFrame();
    expect(listener).toHaveBeenCalledTimes(2);
    // A frame without a change tells nothing; the next change is told at once again.
    vi.advanceTimersToNextFrame();
    vi.advanceTimersToNextFrame();
    expect(listener).toHaveBeenCalledTimes(2);
    store.setState({ n: 1001 });
    expect(listener).toHaveBeenCalledTimes(3);
    store.setState({ n: 1002 });
    stop();
    vi.advanceTimersToNextFrame();
    expect(listener).toHaveBeenCalledTimes(3);
  });
});

describe("useFramedStore", () => {
  it("draws a burst of pieces once per frame and ends on the last one", () => {
    const store = createStore(() => ({ text: "" }));
    let renders = 0;
    function View() {
      renders += 1;
      const text = useFramedStore(store, (state) => state.text);
      return <p>{text.length}</p>;
    }
    const { container } = render(<View />);
    const before = renders;
    act(() => {
      for (let piece = 0; piece < 5000; piece++) {
        store.setState((state) => ({ text: state.text + "piece " }));
      }
    });
    act(() => vi.advanceTimersToNextFrame());
    expect(container.textContent).toBe(String(5000 * 6));
    expect(renders - before).toBeLessThanOrEqual(2);
  });
});
