import { describe, expect, it, vi } from "vitest";
import { z } from "../kit/zod.ts";
import { BRIDGE_NOUN, createBridgeEnvelope, type PayloadSchema } from "./envelope.ts";

const envelope = createBridgeEnvelope({ apiLabel: "Corvane API" });

// Requires a string `name`, like a per-call payload schema.
const named: PayloadSchema = {
  safeParse: (value) => ({
    success: typeof (value as { name?: unknown } | null)?.name === "string",
  }),
};

const UNEXPECTED = "The Bridge returned an unexpected response";
const NOT_ENVELOPE = `${UNEXPECTED} (body is not a { success, data, error } envelope)`;

describe("createBridgeEnvelope", () => {
  it("makes the network and malformed failures, naming the Bridge whatever the label", () => {
    expect(BRIDGE_NOUN).toBe("Bridge");
    expect(envelope.networkErr()).toEqual({
      success: false,
      error: { code: "NETWORK_ERROR", message: "Can't reach the Bridge" },
    });
    expect(envelope.malformedErr("HTTP 502 body is not JSON")).toEqual({
      success: false,
      error: {
        code: "MALFORMED_RESPONSE",
        message: "The Bridge returned an unexpected response (HTTP 502 body is not JSON)",
      },
    });
  });

  it.each<[string, unknown]>([
    ["an empty array", []],
    ["an empty object", {}],
    ["null", null],
    ["a string", "ok"],
    ["a number", 1],
    ["success as the string true", { success: "true" }],
    ["a null error", { success: false, error: null }],
    ["an error without a message", { success: false, error: { code: "X" } }],
    ["an error whose message is not a string", { success: false, error: { message: 5 } }],
    ["a null code", { success: false, error: { code: null, message: "m" } }],
    ["an error that is a string", { success: false, error: "m" }],
  ])("rejects %s as not an envelope", (_name, body) => {
    expect(envelope.toApiResponse(body).error?.message).toBe(NOT_ENVELOPE);
  });

  it.each<[string, unknown, PayloadSchema | undefined, unknown]>([
    ["data null, even with a schema", { success: true, data: null }, named, { success: true }],
    ["a bare failure, without an error record", { success: false }, undefined, { success: false }],
    [
      "an error without a code",
      { success: false, error: { message: "m" } },
      undefined,
      { success: false, error: { code: "UNKNOWN_ERROR", message: "m" } },
    ],
    [
      "an empty code, kept empty",
      { success: false, error: { code: "", message: "m" } },
      undefined,
      { success: false, error: { code: "", message: "m" } },
    ],
    [
      "the Bridge's own code",
      { success: false, error: { code: "SETTINGS_REVISION_CONFLICT", message: "m" } },
      undefined,
      { success: false, error: { code: "SETTINGS_REVISION_CONFLICT", message: "m" } },
    ],
    [
      "a success that also carries an error",
      { success: true, data: 1, error: { message: "w" } },
      undefined,
      { success: true, data: 1, error: { code: "UNKNOWN_ERROR", message: "w" } },
    ],
    [
      "data with keys the schema does not name, and further body keys",
      { success: true, data: { name: "a", extra: [1] }, meta: 1 },
      named,
      { success: true, data: { name: "a", extra: [1] } },
    ],
    [
      "a failure whose data the schema would reject",
      { success: false, data: { nope: 1 }, error: { code: "E", message: "m" } },
      named,
      { success: false, data: { nope: 1 }, error: { code: "E", message: "m" } },
    ],
    ["falsy data", { success: true, data: 0 }, undefined, { success: true, data: 0 }],
  ])("passes through %s", (_name, body, schema, expected) => {
    expect(envelope.toApiResponse(body, schema)).toStrictEqual(expected);
  });

  it.each<[string, PayloadSchema]>([
    ["rejects", named],
    [
      "throws",
      {
        safeParse: () => {
          throw new Error("bad schema");
        },
      },
    ],
  ])("fails a successful answer whose payload the schema %s", (_name, schema) => {
    expect(envelope.toApiResponse({ success: true, data: { title: "x" } }, schema)).toEqual({
      success: false,
      error: {
        code: "MALFORMED_RESPONSE",
        message: `${UNEXPECTED} (payload does not match the expected shape)`,
      },
    });
  });
});

describe("createBridgeEnvelope with a zod payload schema", () => {
  const schema = z.object({ provider: z.string() });
  const { toApiResponse } = createBridgeEnvelope();

  it("refuses successful data the schema rejects and passes everything else unchanged", () => {
    expect(toApiResponse({ success: true, data: { model: "x" } }, schema).error?.code).toBe(
      "MALFORMED_RESPONSE",
    );
    expect(toApiResponse({ success: true, data: { provider: "p", extra: 1 } }, schema)).toEqual({
      success: true,
      data: { provider: "p", extra: 1 },
    });
    expect(
      toApiResponse({ success: false, data: { model: "x" }, error: { message: "m" } }, schema),
    ).toEqual({
      success: false,
      data: { model: "x" },
      error: { code: "UNKNOWN_ERROR", message: "m" },
    });
  });

  // The page's content security policy refuses code made from text.
  it("checks answers without making code from text", () => {
    const makeCode = vi.spyOn(globalThis, "Function");
    // A schema not used before, so that nothing made earlier is reused.
    const fresh = z.object({ provider: z.string() });
    try {
      expect(toApiResponse({ success: true, data: { provider: "p" } }, fresh)).toEqual({
        success: true,
        data: { provider: "p" },
      });
      expect(toApiResponse({ success: true, data: { provider: 1 } }, fresh).error?.code).toBe(
        "MALFORMED_RESPONSE",
      );
      expect(makeCode).not.toHaveBeenCalled();
    } finally {
      makeCode.mockRestore();
    }
  });
});
