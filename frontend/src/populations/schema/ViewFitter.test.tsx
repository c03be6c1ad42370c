import { act, render } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Schema } from "../../shared/population/types.ts";
import { FIT_VIEW_OPTIONS } from "./fitView.ts";
import { ViewFitter } from "./ViewFitter.tsx";

const flow = vi.hoisted(() => ({ fitView: vi.fn(() => Promise.resolve(true)) }));
vi.mock("@xyflow/react", () => ({ useReactFlow: () => flow }));

type Report = (entries: { contentRect: { width: number; height: number } }[]) => void;
let report: Report = () => {};

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal(
    "ResizeObserver",
    class {
      constructor(callback: Report) {
        report = callback;
      }
      observe() {}
      disconnect() {}
    },
  );
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  flow.fitView.mockClear();
});

const schemaOf = (...names: string[]): Schema => ({
  tables: names.map((name) => ({ name, classification: "Unknown", confidence: 1, columns: [] })),
  relationships: [],
});

const resize = (width: number, height: number) =>
  act(() => {
    report([{ contentRect: { width, height } }]);
    vi.advanceTimersByTime(50);
  });

describe("ViewFitter", () => {
  it("fits the view again for a new schema and a resized box, not for the first size", () => {
    const box = createRef<HTMLDivElement>();
    const view = render(
      <div ref={box}>
        <ViewFitter schema={schemaOf("a", "b")} search="" box={box} />
      </div>,
    );
    expect(flow.fitView).toHaveBeenCalledTimes(1);
    resize(800, 600);
    expect(flow.fitView).toHaveBeenCalledTimes(1);

    view.rerender(
      <div ref={box}>
        <ViewFitter schema={schemaOf("only")} search="" box={box} />
      </div>,
    );
    expect(flow.fitView).toHaveBeenCalledTimes(2);
    resize(800, 600);
    expect(flow.fitView).toHaveBeenCalledTimes(2);
    resize(1200, 700);
    expect(flow.fitView).toHaveBeenCalledTimes(3);
    expect(flow.fitView).toHaveBeenLastCalledWith(FIT_VIEW_OPTIONS);
  });

  it("fits the view to the matches of each new search, and to all tables once it is cleared", () => {
    const box = createRef<HTMLDivElement>();
    const schema = schemaOf("patients", "encounters", "claims");
    const fitter = (search: string) => (
      <div ref={box}>
        <ViewFitter schema={schema} search={search} box={box} />
      </div>
    );
    const view = render(fitter(""));
    for (const [search, fits] of [
      ["pat", 2],
      ["pat", 2],
      ["patients", 3],
      ["", 4],
    ] as const) {
      view.rerender(fitter(search));
      expect(flow.fitView).toHaveBeenCalledTimes(fits);
    }
    expect(flow.fitView).toHaveBeenLastCalledWith(FIT_VIEW_OPTIONS);
  });
});
