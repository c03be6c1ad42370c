import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { useCopilotUiStore } from "../assistant/copilot/copilotUiStore.ts";
import { useCopilotOpenPersistence } from "./copilotOpen.ts";

const KEY = STORAGE_KEYS.copilotOpen;

beforeEach(() => {
  kvStore.remove(KEY);
  useCopilotUiStore.setState({ open: false });
});

afterEach(() => {
  kvStore.remove(KEY);
});

describe("useCopilotOpenPersistence", () => {
  it.each([
    ["an open record", { open: true }, true],
    ["a closed record", { open: false }, false],
    ["a text flag", { open: "true" }, false],
    ["unreadable JSON", "{open", false],
    ["no record", undefined, false],
  ])("at mount, %s gives open %s", (_name, stored, expected) => {
    if (stored !== undefined) kvStore.set(KEY, stored);
    renderHook(() => useCopilotOpenPersistence());
    expect(useCopilotUiStore.getState().open).toBe(expected);
  });

  it("stores nothing at mount, then every change as {open}", () => {
    kvStore.set(KEY, "{open");
    const view = renderHook(() => useCopilotOpenPersistence());
    expect(kvStore.getString(KEY)).toBe("{open");
    act(() => useCopilotUiStore.getState().toggle());
    expect(kvStore.getJSON(KEY)).toEqual({ open: true });
    act(() => useCopilotUiStore.getState().setOpen(false));
    expect(kvStore.getJSON(KEY)).toEqual({ open: false });
    view.unmount();
    act(() => useCopilotUiStore.getState().setOpen(true));
    expect(kvStore.getJSON(KEY)).toEqual({ open: false });
  });
});
