import { describe, expect, it } from "vitest";
import type { AgentStep, ToolCall } from "../types.ts";
import { cutText, projectAgentTranscript } from "./projectAgentTranscript.ts";

const idA = `sha256:${"a".repeat(64)}`;
const idB = `sha256:${"b".repeat(64)}`;

function artifact(overrides: Record<string, unknown> = {}) {
  return {
    artifactFormatVersion: 1,
    artifactId: idA,
    artifactType: "validation-report",
    codecId: "validation",
    codecVersion: 1,
    mediaType: "application/json",
    dataClass: "D1",
    byteLength: 512,
    createdAtUtc: "2026-12-16T04:00:00Z",
    expiresAtUtc: "2026-12-17T04:00:00+01:00",
    provenance: { capabilityId: "corvane.validate", operationRef: "op-1", inputArtifactIds: [] },
    ...overrides,
  };
}

function structured(overrides: Record<string, unknown> = {}): string {
  return JSON.stringify({
    status: "succeeded",
    safeSummary: "3 tables checked",
    artifacts: [artifact()],
    evidence: [{ artifactId: idA, relationship: "validates" }],
    citations: [],
    verification: { status: "passed", summary: "All keys hold", evidenceArtifactIds: [idA] },
    ...overrides,
  });
}

const call = (overrides: Partial<ToolCall>): ToolCall => ({
  tool: "inspect",
  arguments: "{}",
  result: "",
  ...overrides,
});

const only = (c: ToolCall) => projectAgentTranscript([{ toolCalls: [c] }]).steps[0];

describe("cutText", () => {
  it.each([
    ["abc", 3, "abc"],
    ["abcd", 3, "ab…"],
    ["😀😀😀", 3, "😀😀😀"],
    ["😀😀😀😀", 3, "😀😀…"],
  ])("cuts %j to %i characters", (text, limit, expected) => {
    expect(cutText(text, limit)).toBe(expected);
  });
});

describe("projectAgentTranscript lines", () => {
  const long = "x".repeat(90);
  const cases: [string, Partial<ToolCall>, string, string][] = [
    ['arguments "{}"', { arguments: "{}" }, "argsSummary", "(no arguments)"],
    ["empty arguments", { arguments: "" }, "argsSummary", "(no arguments)"],
    [
      "arguments that are not JSON",
      { arguments: `not json ${long}` },
      "argsSummary",
      `not json ${"x".repeat(70)}…`,
    ],
    ["arguments that are a list", { arguments: "[1,2]" }, "argsSummary", "[1,2]"],
    [
      "an argument object, keys in text order",
      {
        arguments: `{"table":"orders","2":null,"ids":[1,"a",[2,3]],"deep":{"a":1},"on":true,"note":"${long}"}`,
      },
      "argsSummary",
      `table: orders, 2: null, ids: 1,a,2,3, deep: [object Object], on: true, note: ${"x".repeat(39)}…`,
    ],
    [
      "a result whose first line is blank",
      { result: "  \r\nsecond line  \nthird" },
      "resultSummary",
      "second line",
    ],
    ["a long result line", { result: long }, "resultSummary", `${"x".repeat(79)}…`],
    ["an empty result", { result: " \n \n" }, "resultSummary", "(no output)"],
    ["a structured result", { result: structured() }, "resultSummary", "3 tables checked"],
    [
      "a structured result with an empty safe summary",
      { result: structured({ safeSummary: "" }) },
      "resultSummary",
      structured({ safeSummary: "" }).slice(0, 79) + "…",
    ],
  ];

  it.each(cases)("summarises %s", (_name, overrides, key, expected) => {
    expect(only(call(overrides))).toMatchObject({ [key]: expected });
  });

  it("gives each line its place, tool and detail", () => {
    const steps: AgentStep[] = [
      { toolCalls: [call({ tool: "a" })] },
      {
        toolCalls: [call({ tool: "b" }), call({ tool: "c", arguments: '{"x":1}', result: "done" })],
      },
    ];
    const lines = projectAgentTranscript(steps).steps;
    expect(lines.map((line) => [line.id, line.tool])).toEqual([
      ["s0-c0", "a"],
      ["s1-c0", "b"],
      ["s1-c1", "c"],
    ]);
    expect(lines[2].detail).toBe('arguments:\n{"x":1}\n\nresult:\ndone');
  });

  const statuses: [Partial<ToolCall>, unknown, unknown][] = [
    [
      { executionStatus: "Succeeded", verificationStatus: "Passed" },
      "succeeded",
      { status: "passed" },
    ],
    [
      { executionStatus: "Refused", verificationStatus: "Failed", verification: "row count" },
      "refused",
      { status: "failed", summary: "row count" },
    ],
    [{ executionStatus: "Failed", verificationStatus: "Missing" }, "failed", { status: "missing" }],
    [
      { executionStatus: "Done", verificationStatus: "Skipped" },
      undefined,
      { status: "not-required" },
    ],
    [
      { verification: "checked by hand" },
      undefined,
      { status: "not-required", summary: "checked by hand" },
    ],
    [{}, undefined, undefined],
    [
      { verificationStatus: "Failed", result: structured(), tool: "structured passed" },
      undefined,
      { status: "passed", summary: "All keys hold", evidenceCount: 1 },
    ],
    [
      {
        result: structured({
          verification: { status: "pending", summary: "", evidenceArtifactIds: [] },
        }),
        tool: "structured pending",
      },
      undefined,
      { status: "pending" },
    ],
  ];

  const named = statuses.map(([overrides, ...rest]) => {
    const { result: _result, ...shown } = overrides;
    return [JSON.stringify(shown), overrides, ...rest] as const;
  });

  it.each(named)("reads the statuses of %s", (_name, overrides, executionStatus, verification) => {
    const line = only(call(overrides));
    expect(line.executionStatus).toEqual(executionStatus);
    expect(line.verification).toEqual(verification);
  });

  it("skips steps without a tool-call list and calls without their texts", () => {
    const steps = [
      { calls: [] },
      { toolCalls: [{ tool: "t", arguments: {}, result: "r" }, call({ tool: "kept" })] },
    ] as unknown as AgentStep[];
    expect(projectAgentTranscript(steps).steps.map((line) => line.id)).toEqual(["s1-c1"]);
  });
});

describe("projectAgentTranscript overall", () => {
  it("lists artifacts and evidence, and the verification that ranks highest", () => {
    const failed = structured({
      artifacts: [artifact({ artifactId: idB, codecId: "diff", dataClass: "D2" })],
      evidence: [{ artifactId: idB, relationship: "compares" }],
      verification: {
        status: "failed",
        summary: "Row counts differ",
        evidenceArtifactIds: [idA, idB],
      },
    });
    const transcript = projectAgentTranscript([
      { toolCalls: [call({ result: structured() }), call({ result: "plain" })] },
      { toolCalls: [call({ result: failed })] },
    ]);
    expect(transcript.artifacts).toEqual([
      {
        artifactId: idA,
        artifactType: "validation-report",
        mediaType: "application/json",
        dataClass: "D1",
        byteLength: 512,
        capabilityId: "corvane.validate",
      },
      {
        artifactId: idB,
        artifactType: "validation-report",
        mediaType: "application/json",
        dataClass: "D2",
        byteLength: 512,
        capabilityId: "corvane.validate",
      },
    ]);
    expect(transcript.evidence).toEqual([
      { artifactId: idA, relationship: "validates" },
      { artifactId: idB, relationship: "compares" },
    ]);
    expect(transcript.verification).toEqual({
      status: "failed",
      summary: "Row counts differ",
      evidenceCount: 3,
    });
  });

  it("keeps the first of equal ranks and has no verification without a structured result", () => {
    const second = structured({
      verification: { status: "passed", summary: "later", evidenceArtifactIds: [] },
    });
    expect(
      projectAgentTranscript([
        { toolCalls: [call({ result: structured() }), call({ result: second })] },
      ]).verification,
    ).toEqual({ status: "passed", summary: "All keys hold", evidenceCount: 1 });
    const plain = projectAgentTranscript([{ toolCalls: [call({ verificationStatus: "Passed" })] }]);
    expect(plain.verification).toBeUndefined();
    expect(projectAgentTranscript([])).toEqual({ steps: [], artifacts: [], evidence: [] });
  });

  const unsupported: [string, string][] = [
    [
      "an artifact of format version 2",
      structured({ artifacts: [artifact({ artifactFormatVersion: 2, extra: 1 })] }),
    ],
    [
      "a diff codec at version 2",
      structured({ artifacts: [artifact({ codecId: "diff", codecVersion: 2 })] }),
    ],
    ["an unknown codec", structured({ artifacts: [artifact({ codecId: "chart" })] })],
    [
      "an unknown key deep inside",
      structured({
        artifacts: [
          artifact({
            provenance: { capabilityId: "c", operationRef: "o", inputArtifactIds: [], note: 1 },
          }),
        ],
      }),
    ],
    ["an unknown top-level key", structured({ extra: true })],
    [
      "a malformed artifact id",
      structured({ evidence: [{ artifactId: "sha256:ABC", relationship: "r" }] }),
    ],
    [
      "a date-time without a zone",
      structured({ artifacts: [artifact({ createdAtUtc: "2026-12-16T04:00:00" })] }),
    ],
    [
      "an unavailable code in lower case",
      structured({ unavailable: { code: "no_engine", reason: "r", remedy: "m" } }),
    ],
  ];

  it.each(unsupported)("treats a result with %s as plain text", (_name, result) => {
    const transcript = projectAgentTranscript([{ toolCalls: [call({ result })] }]);
    expect(transcript.steps[0].resultSummary).toBe(result.slice(0, 79) + "…");
    expect(transcript.artifacts).toEqual([]);
    expect(transcript.verification).toBeUndefined();
  });

  it("accepts the optional parts of a structured result", () => {
    const result = structured({
      machine: { rows: 3 },
      inputBinding: { digest: "d", mode: "read" },
      unavailable: { code: "NO_ENGINE_2", reason: "r", remedy: "m" },
      citations: [{ label: "orders", target: "schema:orders" }],
      artifacts: [
        artifact({
          provenance: {
            capabilityId: "c",
            operationRef: "o",
            runId: "r",
            inputArtifactIds: [idB],
            modelId: "m",
          },
        }),
      ],
    });
    expect(projectAgentTranscript([{ toolCalls: [call({ result })] }]).artifacts).toHaveLength(1);
  });
});
