import { describe, expect, it } from "vitest";
import { durationLabel, planEstimateFor, planningEstimate, secondsPerStep } from "./estimate.ts";

describe("run estimates", () => {
  it.each([
    ["qwen3:4b", 45],
    ["gemma4:e4b", 50],
    ["gemma4:12b", 55],
    ["smollm2:1.7b", 40],
    ["  GEMMA4:12B ", 55],
    ["llama-unknown", 36],
    [undefined, 36],
  ])("%j takes %i s a step", (model, seconds) => {
    expect(secondsPerStep(model)).toBe(seconds);
  });

  it.each([
    ["qwen3:4b", 1, "~45s on-device", false],
    ["qwen3:4b", 2, "~2 min on-device", true],
    ["unknown", 1, "~35s on-device", false],
    ["unknown", 2, "~1 min on-device", true],
    ["gemma4:12b", 3, "~3 min on-device", true],
    ["qwen3:4b", 2.9, "~2 min on-device", true],
    ["qwen3:4b", Number.NaN, "~45s on-device", false],
    ["qwen3:4b", 0, "~45s on-device", false],
  ])("%s, %d steps: %s", (model, steps, run, offerBackground) => {
    expect(planEstimateFor(model, steps)).toEqual({ run, offerBackground });
  });

  it.each([
    [0, "~5s"],
    [2, "~5s"],
    [12.5, "~15s"],
    [57, "~55s"],
    [58, "~1 min"],
    [89, "~1 min"],
    [90, "~2 min"],
  ])("labels %d s as %s", (seconds, label) => {
    expect(durationLabel(seconds)).toBe(label);
  });

  it("shows one step's time while planning", () => {
    expect(planningEstimate("qwen3:4b")).toBe("~45s on-device");
  });
});
