import { describe, expect, it } from "vitest";
import { fnv1a32 } from "./fnv1a.ts";

describe("fnv1a32", () => {
  it.each([
    ["", "811c9dc5"],
    ["a", "e40c292c"],
    ["foobar", "bf9cf968"],
    // The seed target's schema fingerprint: provider, then the sorted table names.
    ["postgres\nencounters\npatients", "775f6072"],
  ])("hashes %j as %s", (text, hash) => {
    expect(fnv1a32(text)).toBe(hash);
  });

  it("takes a code unit above 255 whole, not byte by byte", () => {
    expect(fnv1a32("é")).not.toBe(fnv1a32("Ã©"));
    expect(fnv1a32("\u{1F600}")).toHaveLength(8);
  });
});
