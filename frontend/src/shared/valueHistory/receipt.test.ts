import { describe, expect, it } from "vitest";
import { checkReceipt, isCanonicalInstant, isOpaqueUuid } from "./receipt.ts";
import { cohortReceipt, uuid } from "./testFixtures.ts";

const PROPS = cohortReceipt().properties as Record<string, unknown>;
const withProps = (changes: Record<string, unknown>) =>
  cohortReceipt({ properties: { ...PROPS, ...changes } });

describe("opaque UUID", () => {
  it.each([
    ["6F9619FF-8B86-4011-B42D-00C04FC964FF", true],
    ["6f9619ff-8b86-4011-b42d-00c04fc964ff", true],
    ["6f9619ff-8b86-1011-a42d-00c04fc964ff", true],
    ["6f9619ff-8b86-8011-942d-00c04fc964ff", true],
    ["6f9619ff-8b86-0011-b42d-00c04fc964ff", false],
    ["6f9619ff-8b86-9011-b42d-00c04fc964ff", false],
    ["6f9619ff-8b86-4011-c42d-00c04fc964ff", false],
    ["6f9619ff-8b86-4011-742d-00c04fc964ff", false],
    ["6f9619ff8b864011b42d00c04fc964ff", false],
    ["{6f9619ff-8b86-4011-b42d-00c04fc964ff}", false],
    ["6f9619ff-8b86-4011-b42d-00c04fc964fg", false],
  ])("%s → %s", (text, expected) => {
    expect(isOpaqueUuid(text)).toBe(expected);
  });
});

describe("canonical instant", () => {
  it.each([
    ["2026-01-02T03:04:05.000Z", true],
    ["2026-01-02T03:04:05Z", false],
    ["2026-01-02T03:04:05.000+00:00", false],
    ["2026-01-02T03:04:05.0Z", false],
    ["2026-02-30T03:04:05.000Z", false],
    ["2026-01-02", false],
    ["not a date", false],
  ])("%s → %s", (text, expected) => {
    expect(isCanonicalInstant(text)).toBe(expected);
  });
});

describe("checkReceipt", () => {
  // Each mutation also breaks a later rule, so the answer shows which rule comes first.
  it.each<[string, unknown, string]>([
    ["an array", [cohortReceipt()], "paid-value receipt must be an object"],
    ["null", null, "paid-value receipt must be an object"],
    [
      "an extra top-level key",
      cohortReceipt({ note: "x", schemaVersion: 2 }),
      "paid-value receipt envelope does not match schema version 1",
    ],
    [
      "a missing top-level key",
      (({ workspaceId: _omit, ...rest }) => rest)(cohortReceipt()),
      "paid-value receipt envelope does not match schema version 1",
    ],
    [
      "schema version 2",
      cohortReceipt({ schemaVersion: 2, contractVersion: "old" }),
      "unsupported paid-value receipt schema",
    ],
    [
      "a stale contract",
      cohortReceipt({ contractVersion: "2025-01-paid-value.v0", event: "corvane/other" }),
      "paid-value receipt contract version is stale or unknown",
    ],
    [
      "an unknown event",
      cohortReceipt({ event: "corvane/other", properties: null }),
      "paid-value receipt event is unknown",
    ],
    [
      "an inherited name as event",
      cohortReceipt({ event: "constructor" }),
      "paid-value receipt event is unknown",
    ],
    [
      "properties as an array",
      cohortReceipt({ properties: [] }),
      "paid-value receipt properties must be an object",
    ],
    [
      "a property outside the contract",
      withProps({ patient: "x", aldremProduct: "gravik" }),
      "paid-value receipt properties do not match the event contract",
    ],
    [
      "a missing system property",
      (() => {
        const { aldremValueMoment: _omit, ...rest } = PROPS;
        return cohortReceipt({ properties: rest });
      })(),
      "paid-value receipt properties do not match the event contract",
    ],
    [
      "another product",
      withProps({ aldremProduct: "tessilo", format: 5 }),
      "paid-value receipt system properties do not match the event contract",
    ],
    [
      "another moment",
      withProps({ aldremValueMoment: "repeat" }),
      "paid-value receipt system properties do not match the event contract",
    ],
    [
      "a number as property value",
      cohortReceipt({ properties: { ...PROPS, format: 5 }, eventId: 7 }),
      "paid-value property 'format' must be an enum string",
    ],
    [
      "a number as eventId",
      cohortReceipt({ eventId: 7, occurredAt: "yesterday" }),
      "paid-value receipt identifiers and time must be strings",
    ],
    [
      "an eventId that is no UUID",
      cohortReceipt({ eventId: "receipt-1", distinctId: "me" }),
      "eventId must be an opaque UUID",
    ],
    [
      "a distinctId that is no UUID",
      cohortReceipt({ distinctId: "me", workspaceId: "ws" }),
      "distinctId must be an opaque UUID",
    ],
    [
      "a workspaceId that is no UUID",
      cohortReceipt({ workspaceId: "ws", occurredAt: "yesterday" }),
      "workspaceId must be an opaque UUID",
    ],
    [
      "a time without milliseconds",
      cohortReceipt({
        occurredAt: "2026-01-02T03:04:05Z",
        properties: { ...PROPS, format: "json" },
      }),
      "occurredAt must be a canonical UTC ISO-8601 instant",
    ],
    [
      "a value outside the enum",
      withProps({ format: "json" }),
      "paid-value property 'format' has an unknown enum value",
    ],
  ])("rejects %s", (_case, value, reason) => {
    expect(checkReceipt(value)).toEqual({ ok: false, reason });
  });

  it("rebuilds a passing receipt in key order", () => {
    const shuffled = {
      properties: {
        aldremValueMoment: "first",
        format: "csv",
        aldremProduct: "corvane",
        aldremContractVersion: "2026-08-paid-value.v1",
        surface: "cli",
      },
      workspaceId: uuid(3),
      event: "corvane/paid_cohort_exported",
      occurredAt: "2026-01-02T03:04:05.000Z",
      distinctId: uuid(2),
      eventId: uuid(1),
      contractVersion: "2026-08-paid-value.v1",
      schemaVersion: 1,
    };
    const check = checkReceipt(shuffled);
    expect(check.ok).toBe(true);
    if (!check.ok) return;
    const written = cohortReceipt();
    const properties = written.properties as Record<string, unknown>;
    expect(Object.keys(check.receipt)).toEqual(Object.keys(written));
    expect(Object.keys(check.receipt.properties)).toEqual(Object.keys(properties));
  });
});
