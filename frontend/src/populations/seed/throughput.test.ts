import { describe, expect, it } from "vitest";

import {
  addSample,
  formatRemaining,
  formatThroughput,
  remainingText,
  type ProgressSample,
} from "./throughput.ts";

const s = (count: number, seconds: number): ProgressSample => ({ count, time: seconds * 1000 });

describe("addSample", () => {
  it("keeps the very same list when the count did not change", () => {
    const samples = [s(0, 0), s(1000, 2)];
    expect(addSample(samples, 1000, 30_000)).toBe(samples);
  });

  it.each<[string, ProgressSample[], number, number, ProgressSample[]]>([
    ["starts an empty list, also with 0", [], 0, 5, [s(0, 5)]],
    ["appends a new count", [s(0, 0)], 10, 1, [s(0, 0), s(10, 1)]],
    ["drops samples older than 10 s", [s(0, 0), s(10, 3)], 20, 12, [s(10, 3), s(20, 12)]],
    ["keeps one exactly 10 s old", [s(0, 2), s(10, 3)], 20, 12, [s(0, 2), s(10, 3), s(20, 12)]],
    ["keeps the newest when all else is old", [s(0, 0), s(5, 1)], 9, 60, [s(9, 60)]],
  ])("%s", (_case, samples, count, seconds, expected) => {
    expect(addSample(samples, count, seconds * 1000)).toEqual(expected);
  });
});

describe("formatThroughput", () => {
  it.each<[string, ProgressSample[], string]>([
    ["no samples", [], "—"],
    ["one sample", [s(500, 1)], "—"],
    ["a zero span", [s(0, 3), s(50, 3)], "—"],
    ["a negative span", [s(0, 3), s(50, 2)], "—"],
    ["a falling count", [s(100, 0), s(50, 1)], "0 / s"],
    ["a flat count", [s(100, 0), s(100, 1)], "0 / s"],
    ["1000 at 0 s, 3000 at 4 s", [s(1000, 0), s(3000, 4)], "500 / s"],
    ["a rate with decimals", [s(0, 0), s(1000, 3)], "333 / s"],
    ["oldest and newest only", [s(0, 0), s(9000, 1), s(200, 2)], "100 / s"],
  ])("%s → %s", (_case, samples, shown) => {
    expect(formatThroughput(samples)).toBe(shown);
  });
});

describe("remaining time", () => {
  const rising = [s(1000, 0), s(3000, 4)];

  it.each<[string, ProgressSample[], number, number, string]>([
    ["500 / s with 7000 left", rising, 10_000, 3000, "14s"],
    ["a total reached", rising, 3000, 3000, "—"],
    ["a total below the count", rising, 0, 3000, "—"],
    ["one sample", [s(3000, 4)], 10_000, 3000, "—"],
    ["a falling count", [s(3000, 0), s(1000, 4)], 10_000, 1000, "—"],
    ["a zero span", [s(0, 4), s(3000, 4)], 10_000, 3000, "—"],
  ])("%s → %s", (_case, samples, total, generated, shown) => {
    expect(remainingText(samples, total, generated)).toBe(shown);
  });

  it.each<[number, string]>([
    [0.4, "0s"],
    [59.4, "59s"],
    [59.6, "60s"],
    [60, "1m 0s"],
    [119.4, "1m 59s"],
    [119.6, "2m 0s"],
    [3725, "62m 5s"],
  ])("%s s reads %s", (seconds, shown) => {
    expect(formatRemaining(seconds)).toBe(shown);
  });
});
