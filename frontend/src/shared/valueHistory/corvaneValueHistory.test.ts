import { describe, expect, it } from "vitest";
import {
  corvaneValueHistory,
  recordCorvaneAutomationRun,
  recordCorvaneCohortExport,
} from "./corvaneValueHistory.ts";
import { HISTORY_KEY } from "./testFixtures.ts";

function storedProperties(): Record<string, string>[] {
  const document = JSON.parse(window.localStorage.getItem(HISTORY_KEY) ?? '{"receipts":[]}');
  return document.receipts.map((r: { properties: Record<string, string> }) => r.properties);
}

describe("the product's recording helpers", () => {
  it("share one history for the page", () => {
    expect(corvaneValueHistory()).toBe(corvaneValueHistory());
  });

  const UNKNOWN_FORMAT = "paid-value property 'format' has an unknown enum value";

  it.each<[string, string | null]>([
    ["hl7", "hl7v2"],
    ["fhir", "fhir"],
    ["json", null],
    ["HL7", null],
  ])("record the export format %s as %s", (format, stored) => {
    const before = storedProperties().length;
    const answer = recordCorvaneCohortExport(format);
    if (stored === null) {
      expect(answer).toEqual({ ok: false, reason: UNKNOWN_FORMAT });
      expect(storedProperties()).toHaveLength(before);
    } else {
      expect(answer).toMatchObject({ ok: true, duplicate: false });
      expect(storedProperties().at(-1)).toMatchObject({ surface: "desktop", format: stored });
    }
  });

  it("record a completed automation run with its outcome", () => {
    expect(recordCorvaneAutomationRun("passed")).toMatchObject({ ok: true });
    expect(storedProperties().at(-1)).toMatchObject({
      surface: "automation",
      outcome: "passed",
      aldremValueMoment: "repeat",
    });
    expect(recordCorvaneAutomationRun("done")).toMatchObject({ ok: false });
  });
});
