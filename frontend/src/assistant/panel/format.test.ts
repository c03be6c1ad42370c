import { describe, expect, it } from "vitest";

import { byteSize, counted, inWords, shortId, threadAge } from "./format.ts";

describe("panel text forms", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [10_239, "10.0 KB"],
    [10_240, "10 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [5_500_000, "5.2 MB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(byteSize(bytes)).toBe(text);
  });

  it.each([
    ["a".repeat(16), "a".repeat(16)],
    ["0123456789" + "x".repeat(57) + "WXYZ", "0123456789…WXYZ"],
  ])("shortens an id of %s", (id, text) => {
    expect(shortId(id)).toBe(text);
  });

  it.each([
    ["derived-from", "Derived From"],
    ["seed__target--row", "Seed Target Row"],
    ["population", "Population"],
  ])("puts %s in words", (value, text) => {
    expect(inWords(value)).toBe(text);
  });

  it("counts in the singular and plural", () => {
    expect([
      counted(1, "step"),
      counted(2, "step"),
      counted(0, "message"),
      counted(12000, "message"),
    ]).toEqual(["1 step", "2 steps", "0 messages", "12,000 messages"]);
  });

  const now = Date.parse("2026-12-16T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    ["59 seconds", ago(59_000), "just now"],
    ["a future time", ago(-120_000), "just now"],
    ["5 minutes", ago(5 * 60_000), "5m ago"],
    ["61 minutes", ago(61 * 60_000), "1h ago"],
    ["3 days", ago(3 * 86_400_000), "3d ago"],
    ["8 days", ago(8 * 86_400_000), new Date(now - 8 * 86_400_000).toLocaleDateString()],
  ])("a thread updated %s ago reads its age", (_, updatedAt, text) => {
    expect(threadAge(updatedAt, now)).toBe(text);
  });
});
