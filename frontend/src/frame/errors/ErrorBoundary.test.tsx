import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "./ErrorBoundary.tsx";

const state = { failing: true };

function Child() {
  if (state.failing) throw new Error("child broke");
  return <p>Child content</p>;
}

describe("ErrorBoundary", () => {
  beforeEach(() => {
    state.failing = true;
    // React reports every caught render error on the console.
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("gives a function fallback the error and a working reset", async () => {
    const onError = vi.fn();
    const fallback = vi.fn((error: unknown, reset: () => void) => (
      <button onClick={reset}>{`Retry after ${(error as Error).message}`}</button>
    ));
    render(
      <ErrorBoundary fallback={fallback} onError={onError}>
        <Child />
      </ErrorBoundary>,
    );
    expect(onError).toHaveBeenCalledWith(
      expect.objectContaining({ message: "child broke" }),
      expect.objectContaining({ componentStack: expect.any(String) }),
    );
    state.failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Retry after child broke" }));
    expect(screen.getByText("Child content")).toBeInTheDocument();
  });

  it("shows fallback content when given, else the error view whose Try again resets", async () => {
    const { unmount } = render(
      <ErrorBoundary fallback={<p>Panel failed</p>}>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Panel failed")).toBeInTheDocument();
    unmount();

    render(
      <ErrorBoundary>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong");
    state.failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("Child content")).toBeInTheDocument();
  });

  const key = { id: 1 };
  it.each<{ name: string; before?: unknown[]; after?: unknown[]; resets: boolean }>([
    { name: "a key changes", before: [1, "a"], after: [1, "b"], resets: true },
    { name: "the number of keys changes", before: [1], after: [1, 2], resets: true },
    { name: "an equal but new object comes", before: [key], after: [{ id: 1 }], resets: true },
    { name: "the same keys come in a new array", before: [key, 1], after: [key, 1], resets: false },
    { name: "the keys appear", after: [1], resets: false },
    { name: "the keys disappear", before: [1], resets: false },
  ])("after an error, when $name, resets: $resets", ({ before, after, resets }) => {
    const { rerender } = render(
      <ErrorBoundary resetKeys={before}>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert")).toBeInTheDocument();
    state.failing = false;
    rerender(
      <ErrorBoundary resetKeys={after}>
        <Child />
      </ErrorBoundary>,
    );
    expect(screen.queryByText("Child content") !== null).toBe(resets);
  });
});
