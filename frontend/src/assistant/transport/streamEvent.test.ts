import { describe, expect, it } from "vitest";
import { readStreamEvent, STREAM_ERROR_FALLBACK } from "./streamEvent.ts";

const call = { tool: "read_schema", arguments: "{}", result: "ok" };

describe("readStreamEvent", () => {
  const cases: [string, unknown, unknown][] = [
    [
      "every key of its type",
      { delta: "a", done: true, tokensUsed: 12, status: "Success", finalAnswer: "f", plan: ["x"] },
      { delta: "a", done: true, tokensUsed: 12, status: "Success", finalAnswer: "f", plan: ["x"] },
    ],
    [
      "keys of the wrong type dropped",
      {
        delta: 1,
        done: "yes",
        tokensUsed: "12",
        status: 3,
        finalAnswer: null,
        plan: ["x", 2],
        x: 1,
      },
      {},
    ],
    ["an error text", { done: true, error: "quota spent" }, { done: true, error: "quota spent" }],
    [
      "an error object's message",
      { error: { code: "E", message: "bad key" } },
      { error: "bad key" },
    ],
    [
      "an error object without a message",
      { error: { code: "E" } },
      { error: STREAM_ERROR_FALLBACK },
    ],
    ["an error of another type", { error: 500 }, { error: STREAM_ERROR_FALLBACK }],
    ["a null error", { error: null, done: true }, { done: true }],
    ["a step without a tool-call list", { step: { calls: [] } }, {}],
    [
      "a step's broken tool calls dropped",
      {
        step: {
          toolCalls: [
            { ...call, executionStatus: "Succeeded", verificationStatus: 1, verification: "ok" },
            { tool: "t", arguments: { a: 1 }, result: "r" },
            { tool: "t", arguments: "{}" },
            "call",
          ],
        },
      },
      { step: { toolCalls: [{ ...call, executionStatus: "Succeeded", verification: "ok" }] } },
    ],
  ];

  it.each(cases)("reads %s", (_name, line, expected) => {
    expect(readStreamEvent(line)).toEqual(expected);
  });

  it.each([[null], [[{ delta: "a" }]], ["text"], [7]])(
    "raises on %j, which is no object",
    (line) => {
      expect(() => readStreamEvent(line)).toThrow(SyntaxError);
    },
  );
});
