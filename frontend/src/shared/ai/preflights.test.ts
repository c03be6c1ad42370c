import { describe, expect, it } from "vitest";
import { vantryShellPreflights } from "./preflights.ts";

describe("vantryShellPreflights", () => {
  it("builds the interpretation and run checks, keys in order, data class D0 unless given", () => {
    const { interpretation, run } = vantryShellPreflights("corvane");
    expect(Object.entries(interpretation)).toEqual([
      ["product", "corvane"],
      ["dataClass", "D0"],
      ["requiredContextTokens", 0],
      ["reservedContextTokens", 2048],
      ["approvalGranted", false],
      ["backgroundRequested", false],
      ["capabilityId", "shared.vantry-interpretation"],
    ]);
    expect(run).toEqual({ ...interpretation, capabilityId: "shared.vantry-run" });
    expect(vantryShellPreflights("corvane", "D2").run.dataClass).toBe("D2");
  });
});
