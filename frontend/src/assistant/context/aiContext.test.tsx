import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it } from "vitest";
import type { AiAmbient } from "../types.ts";
import {
  composeAiContext,
  createUseAiContext,
  currentAiContext,
  useAiContext,
} from "./aiContext.ts";
import { createPaneAndPins } from "./paneAndPins.ts";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { usePaneSelection } from "../../shared/selection/usePaneSelection.ts";

const initial = useSelectionStore.getState();

beforeEach(() => useSelectionStore.setState(initial, true));

const AMBIENT: AiAmbient = { product: "corvane", route: "/seed" };
const PIN = { id: "table:patients", kind: "table", summary: "patients", fullPayload: { rows: 3 } };

describe("composeAiContext", () => {
  it.each([
    ["no selection", null, { ambient: AMBIENT, pins: [] }],
    [
      "a selection: kind apart, every other field as data",
      { kind: "/corvane/seed", provider: "postgres", activeJobId: "j1" },
      {
        ambient: AMBIENT,
        pane: { kind: "/corvane/seed", data: { provider: "postgres", activeJobId: "j1" } },
        pins: [],
      },
    ],
    [
      "a selection with a synthetic artifact, kept beside the data",
      { kind: "/corvane/generate", count: 10, syntheticArtifact: { rows: [] } },
      {
        ambient: AMBIENT,
        pane: { kind: "/corvane/generate", data: { count: 10 }, syntheticArtifact: { rows: [] } },
        pins: [],
      },
    ],
  ])("with %s", (_name, selection, expected) => {
    expect(composeAiContext(AMBIENT, selection, [])).toEqual(expected);
  });

  it("sends an unknown route as /", () => {
    expect(composeAiContext({ product: "corvane", route: "" }, null, [PIN]).ambient.route).toBe(
      "/",
    );
  });
});

describe("createUseAiContext", () => {
  it("answers the key and parts, and recomputes only when ambient, pane or pins change", () => {
    let ambient: AiAmbient = { ...AMBIENT };
    const useContext = createUseAiContext({
      // A new object on every render, as a router hook gives.
      useAmbient: () => ({ ...ambient }),
      usePaneAndPins: createPaneAndPins(useSelectionStore),
    });
    const view = renderHook(() => useContext());
    const first = view.result.current;
    expect(first).toMatchObject({ key: "corvane:/seed", ambient: AMBIENT, pins: [] });
    expect(first.compose()).toEqual({ ambient: AMBIENT, pins: [] });

    view.rerender();
    expect(view.result.current).toBe(first);
    act(() => useSelectionStore.getState().setPaneSelection("/other", { kind: "/other", n: 1 }));
    const withPane = view.result.current;
    expect(withPane.pane).toEqual({ kind: "/other", data: { n: 1 } });
    view.rerender();
    expect(view.result.current).toBe(withPane);
    act(() => useSelectionStore.getState().clearPaneSelection("/other"));
    expect(view.result.current.pane).toBeUndefined();

    act(() => useSelectionStore.getState().addPin(PIN));
    const pinned = view.result.current;
    expect(pinned.pins).toEqual([PIN]);
    act(() => useSelectionStore.getState().addPin(PIN));
    expect(view.result.current).toBe(pinned);

    ambient = { product: "", route: "/learn" };
    view.rerender();
    expect(view.result.current.key).toBe("app:/learn");
  });
});

describe("useAiContext and currentAiContext", () => {
  it("read the router's path, the current selection and the pins alike", () => {
    window.history.replaceState(null, "", "/generate");
    const wrapper = ({ children }: { children: ReactNode }) => (
      <MemoryRouter initialEntries={["/generate"]}>{children}</MemoryRouter>
    );
    const view = renderHook(
      () => {
        usePaneSelection("/corvane/generate", { count: 25, format: "csv" });
        return useAiContext();
      },
      { wrapper },
    );
    act(() => useSelectionStore.getState().addPin(PIN));
    const expected = {
      ambient: { product: "corvane", route: "/generate" },
      pane: { kind: "/corvane/generate", data: { count: 25, format: "csv" } },
      pins: [PIN],
    };
    expect(view.result.current.key).toBe("corvane:/generate");
    expect(view.result.current.compose()).toEqual(expected);
    expect(currentAiContext()).toEqual(expected);
    window.history.replaceState(null, "", "/");
  });
});

describe("usePaneSelection", () => {
  it("publishes while mounted, follows value changes only, and clears on null and on leave", () => {
    const view = renderHook(
      ({ fields }: { fields: Record<string, unknown> | null }) =>
        usePaneSelection("/corvane/seed", fields),
      { initialProps: { fields: { provider: "postgres" } as Record<string, unknown> | null } },
    );
    const selection = () => useSelectionStore.getState().paneSelections["/corvane/seed"];
    const published = selection();
    expect(published).toEqual({ kind: "/corvane/seed", provider: "postgres" });
    expect(useSelectionStore.getState().currentPaneKey).toBe("/corvane/seed");

    view.rerender({ fields: { provider: "postgres" } });
    expect(selection()).toBe(published);
    view.rerender({ fields: { provider: "mysql" } });
    expect(selection()).toEqual({ kind: "/corvane/seed", provider: "mysql" });
    view.rerender({ fields: null });
    expect(selection()).toBeUndefined();
    view.rerender({ fields: { provider: "sqlite" } });
    expect(selection()).toEqual({ kind: "/corvane/seed", provider: "sqlite" });

    view.unmount();
    expect(useSelectionStore.getState()).toMatchObject({
      paneSelections: {},
      currentPaneKey: null,
    });
  });
});
