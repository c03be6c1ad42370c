import { afterEach, describe, expect, it, vi } from "vitest";

import { countOf, formatCount, leadingNumber, nounFor, numberLocale } from "./numbers";

function pageLanguageIs(language: string) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(language);
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("formatCount", () => {
  it.each([
    ["C", "en-US", "100,000"],
    ["c", "en-US", "100,000"],
    ["C.UTF-8", "en-US", "100,000"],
    ["POSIX", "en-US", "100,000"],
    ["posix", "en-US", "100,000"],
    ["en-US-POSIX", "en-US", "100,000"],
    ["en-US-u-va-posix", "en-US", "100,000"],
    ["", "en-US", "100,000"],
    ["en-US", "en-US", "100,000"],
    ["de-DE", "de-DE", "100.000"],
    ["en-IN", "en-IN", "1,00,000"],
  ])("groups in the page's language %j as %s", (language, locale, grouped) => {
    pageLanguageIs(language);
    expect(numberLocale()).toBe(locale);
    expect(formatCount(100000)).toBe(grouped);
  });

  it("follows a change of the page's language and leaves small counts and non-numbers alone", () => {
    pageLanguageIs("de-DE");
    expect(formatCount(1234567)).toBe("1.234.567");
    pageLanguageIs("C");
    expect(formatCount(1234567)).toBe("1,234,567");
    expect(formatCount(999)).toBe("999");
    expect(formatCount(0)).toBe("0");
    expect(formatCount("12" as unknown as number)).toBe("12");
  });
});

describe("countOf", () => {
  it.each([
    [0, "table", undefined, "0 tables"],
    [1, "table", undefined, "1 table"],
    [2, "table", undefined, "2 tables"],
    [1, "FK", undefined, "1 FK"],
    [3, "FK", undefined, "3 FKs"],
    [1, "run", undefined, "1 run"],
    [1.5, "day", undefined, "1.5 days"],
    [1, "entry", "entries", "1 entry"],
    [12000, "entry", "entries", "12,000 entries"],
  ])("%d %s", (count, singular, plural, text) => {
    expect(countOf(count, singular, plural)).toBe(text);
  });

  it("gives the noun alone for texts that place it apart from the count", () => {
    expect(nounFor(1, "record")).toBe("record");
    expect(nounFor(0, "record")).toBe("records");
  });
});

describe("leadingNumber", () => {
  it.each([
    ["42abc", 42],
    ["  42 ", 42],
    ["2500.5", 2500.5],
    ["-7", -7],
    [".5x", 0.5],
    ["1e3", 1000],
    ["1e", 1],
    ["", 0],
    ["abc", 0],
    ["Infinity", 0],
    ["0x10", 0],
  ])("%j is %d", (text, number) => {
    expect(leadingNumber(text)).toBe(number);
  });
});
