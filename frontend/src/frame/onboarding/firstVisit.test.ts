import { act, renderHook } from "@testing-library/react";
import { useEffect } from "react";
import { afterEach, expect, it, vi } from "vitest";
import type { ShellStore } from "../../host/shellGlobals.ts";

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

it("a visit recorded only in the store file keeps the welcome away, whoever hydrates first", async () => {
  localStorage.clear();
  let readFile = (_entries: [string, unknown][]) => {};
  const file = {
    entries: vi.fn(() => new Promise<[string, unknown][]>((resolve) => (readFile = resolve))),
    set: vi.fn(async () => undefined),
    save: vi.fn(async () => undefined),
  } satisfies ShellStore;
  vi.stubGlobal("__SHELL__", { store: { load: vi.fn(async () => file) } });
  vi.stubGlobal("__SHELL_INTERNALS__", { invoke: vi.fn() });
  vi.resetModules();
  const { kvStore } = await import("../../host/kvStore.ts");
  const { CORVANE_FIRST_VISIT_KEY, useFirstVisit } = await import("./firstVisit.ts");

  const seen: boolean[] = [];
  const { result } = renderHook(() => {
    // Another part of the page asks for hydration from an effect that runs before ours.
    useEffect(() => void kvStore.hydrate(), []);
    const visit = useFirstVisit(CORVANE_FIRST_VISIT_KEY);
    seen.push(visit.firstVisit);
    return visit;
  });
  await act(async () => {});
  expect(result.current.firstVisit).toBe(false);

  await act(async () => readFile([[CORVANE_FIRST_VISIT_KEY, "1"]]));
  expect(result.current.firstVisit).toBe(false);
  expect(seen).not.toContain(true);
});
