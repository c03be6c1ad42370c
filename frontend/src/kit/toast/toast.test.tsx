import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastProvider } from "./ToastProvider";
import { useToast, useToastOptional } from "./ToastContext";
import type { ToastApi } from "./types";

function setup(): { api: () => ToastApi } {
  let api: ToastApi | null = null;
  function Grab() {
    api = useToast();
    return null;
  }
  render(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  );
  return {
    api: () => {
      if (!api) throw new Error("no toast api");
      return api;
    },
  };
}

const titles = () =>
  Array.from(
    document.querySelectorAll('[role="status"], [role="alert"]'),
    (el) => el.querySelector("p")?.textContent,
  );

describe("toasts", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("shows at most five, newest last, dropping the oldest", () => {
    const { api } = setup();
    act(() => {
      for (let i = 1; i <= 6; i += 1) api().info(`T${i}`);
    });
    expect(titles()).toEqual(["T2", "T3", "T4", "T5", "T6"]);
  });

  it("closes after 5000 ms by default, after a given duration, and never with 0", () => {
    const { api } = setup();
    act(() => {
      api().success("default");
      api().warning("short", { duration: 1000 });
      api().error("sticky", { duration: 0 });
    });
    act(() => vi.advanceTimersByTime(999));
    expect(titles()).toEqual(["default", "short", "sticky"]);
    act(() => vi.advanceTimersByTime(1));
    expect(titles()).toEqual(["default", "sticky"]);
    act(() => vi.advanceTimersByTime(3999));
    expect(titles()).toEqual(["default", "sticky"]);
    act(() => vi.advanceTimersByTime(1));
    expect(titles()).toEqual(["sticky"]);
    act(() => vi.advanceTimersByTime(60_000));
    expect(titles()).toEqual(["sticky"]);
  });

  it("announces errors as alerts and the rest as status, with distinct counting ids", () => {
    const { api } = setup();
    let ids: string[] = [];
    act(() => {
      ids = [api().error("e"), api().info("i"), api().success("s"), api().warning("w")];
    });
    expect(screen.getAllByRole("alert")).toHaveLength(1);
    expect(screen.getAllByRole("status")).toHaveLength(3);
    const numbers = ids.map((id) => Number(/^toast-(\d+)$/.exec(id)?.[1]));
    expect(numbers.every((n, i) => i === 0 || n === numbers[i - 1] + 1)).toBe(true);
  });

  it("dismisses by its button and by id, and shows the description and action", () => {
    const { api } = setup();
    const onClick = vi.fn();
    let second = "";
    act(() => {
      api().info("first", { description: "details", action: { label: "Undo", onClick } });
      second = api().info("second");
    });
    expect(screen.getByText("details")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(onClick).toHaveBeenCalledTimes(1);
    act(() => api().dismiss(second));
    expect(titles()).toEqual(["first"]);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss notification" }));
    expect(titles()).toEqual([]);
  });
});

describe("toast hooks outside the provider", () => {
  it("useToast throws and useToastOptional answers null", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useToast())).toThrow(
      "useToast must be used within ToastProvider",
    );
    expect(renderHook(() => useToastOptional()).result.current).toBeNull();
    const wrapper = ({ children }: { children: ReactNode }) => (
      <ToastProvider>{children}</ToastProvider>
    );
    expect(renderHook(() => useToastOptional(), { wrapper }).result.current).not.toBeNull();
    vi.restoreAllMocks();
  });
});
