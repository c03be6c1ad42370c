import { describe, expect, it } from "vitest";

// Every source file of the front end, as text.
const sources = import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});

describe("motion", () => {
  it("reads the front end's sources", () => {
    expect(Object.keys(sources)).toContain("./Stepper.tsx");
  });

  it("uses no endless ping: attention marks play a few times and stop", () => {
    const endless = Object.entries(sources)
      .filter(([, text]) => /\banimate-(ping|bounce)(?![\w-])/.test(text))
      .map(([file]) => file);
    expect(endless).toEqual([]);
  });
});
