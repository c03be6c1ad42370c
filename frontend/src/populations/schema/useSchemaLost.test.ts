import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { useCorvaneStore } from "../../shared/population/store.ts";
import type { Schema } from "../../shared/population/types.ts";
import { useSchemaLost } from "./useSchemaLost.ts";

const schema = (name: string): Schema => ({
  tables: [{ name, classification: "Patient", confidence: 1, columns: [] }],
  relationships: [],
});

beforeEach(() => useCorvaneStore.setState({ schema: null }));

describe("useSchemaLost", () => {
  it("tells only when a schema goes away", () => {
    const onLost = vi.fn();
    renderHook(() => useSchemaLost(onLost));
    const show = (next: Schema | null) => act(() => useCorvaneStore.setState({ schema: next }));
    show(null);
    show(schema("patients"));
    show(schema("people"));
    expect(onLost).not.toHaveBeenCalled();
    show(null);
    expect(onLost).toHaveBeenCalledTimes(1);
    show(null);
    show(schema("patients"));
    show(null);
    expect(onLost).toHaveBeenCalledTimes(2);
  });

  it("does not tell for a schema that was never there", () => {
    const onLost = vi.fn();
    renderHook(() => useSchemaLost(onLost));
    expect(onLost).not.toHaveBeenCalled();
  });
});
