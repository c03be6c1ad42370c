// Timing helpers of the tests.
import { act } from "@testing-library/react";
import { vi } from "vitest";

/** An answer the test hands over when it chooses. */
export function deferred<T>() {
  let resolve: (value: T) => void = () => {};
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

/** Lets pending answers and the renders they cause finish (fake timers). */
export const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
