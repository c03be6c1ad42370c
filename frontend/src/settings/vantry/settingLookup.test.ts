import { describe, expect, it } from "vitest";
import type { SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import {
  allowedRange,
  allowedValues,
  lockReason,
  settingBoolean,
  settingNumber,
  settingString,
} from "./settingLookup.ts";

function entry(value: unknown, authority: Record<string, unknown> = {}): SettingEntry {
  return {
    key: "k",
    valueType: "text",
    effectiveScope: "device",
    provenance: { kind: "default", sourceReference: "" },
    authority: { writable: true, writer: "user", persistence: "file", ...authority },
    redaction: { class: "public", masked: false, revealAllowed: false },
    enforcement: { state: "enforced", owner: "bridge" },
    value,
  };
}

describe("setting lookups", () => {
  it.each([
    ["text", "a", "a", false, 7],
    ["true", true, undefined, true, 7],
    ["the string true", "true", "true", false, 7],
    ["a number", 3, undefined, false, 3],
    ["NaN", Number.NaN, undefined, false, 7],
    ["infinity", Infinity, undefined, false, 7],
    ["null", null, undefined, false, 7],
  ])("reads %s as its type only", (_name, value, text, flag, number) => {
    expect(settingString(entry(value))).toBe(text);
    expect(settingBoolean(entry(value))).toBe(flag);
    expect(settingNumber(entry(value), 7)).toBe(number);
  });

  it("reads authority fields only when well typed", () => {
    expect(allowedValues(entry(1, { allowedValues: "a,b" }))).toBeUndefined();
    expect(allowedValues(entry(1, { allowedValues: [] }))).toEqual([]);
    expect(allowedRange(entry(1, { allowedRange: { minimum: 0, maximum: "9" } }))).toEqual({
      minimum: 0,
      maximum: undefined,
    });
    expect(allowedRange(entry(1, { allowedRange: null }))).toEqual({});
    expect(lockReason(entry(1, { lockReason: "  " }))).toBeUndefined();
    expect(lockReason(entry(1, { lockReason: "Locked." }))).toBe("Locked.");
    expect(settingString(undefined)).toBeUndefined();
  });
});
