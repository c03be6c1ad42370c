import { parseKeepingOrder, type OrderedValue } from "../../shared/orderedJson.ts";
import type { AgentStep, ToolCall } from "../types.ts";
import { cutText } from "./cutText.ts";
import {
  readStructuredResult,
  type ArtifactDescriptor,
  type StructuredToolResult,
} from "./structuredResult.ts";

// What the copilot panel shows of an agent run's steps: one line per tool call, the artifacts and
// evidence of the structured results, and one overall verification. It only reads.

export type TranscriptExecutionStatus = "succeeded" | "refused" | "failed";
export type TranscriptVerificationStatus =
  "passed" | "failed" | "missing" | "pending" | "not-required";

export interface TranscriptVerification {
  status: TranscriptVerificationStatus;
  summary?: string;
  /** At least 1 when present. */
  evidenceCount?: number;
}

export interface TranscriptLine {
  /** "s{step}-c{call}", both counted from 0. */
  id: string;
  tool: string;
  argsSummary: string;
  resultSummary: string;
  detail: string;
  executionStatus?: TranscriptExecutionStatus;
  verification?: TranscriptVerification;
}

export interface TranscriptArtifact {
  artifactId: string;
  artifactType: string;
  mediaType: string;
  dataClass: string;
  byteLength: number;
  capabilityId: string;
}

export interface TranscriptEvidence {
  artifactId: string;
  relationship: string;
}

export interface AgentTranscript {
  steps: TranscriptLine[];
  artifacts: TranscriptArtifact[];
  evidence: TranscriptEvidence[];
  verification?: TranscriptVerification;
}

export { cutText };

const ARGUMENT_VALUE_LIMIT = 40;
const SUMMARY_LIMIT = 80;
const NO_ARGUMENTS = "(no arguments)";
const NO_OUTPUT = "(no output)";

function plainText(value: OrderedValue): string {
  if (value instanceof Map) return "[object Object]";
  if (Array.isArray(value)) return value.map(plainText).join(",");
  return typeof value === "string" ? value : JSON.stringify(value);
}

function argsSummary(args: string): string {
  let value: OrderedValue | undefined;
  try {
    value = parseKeepingOrder(args);
  } catch {
    value = undefined;
  }
  if (!(value instanceof Map)) return args === "" ? NO_ARGUMENTS : cutText(args, SUMMARY_LIMIT);
  if (value.size === 0) return NO_ARGUMENTS;
  return Array.from(
    value,
    ([key, member]) => `${key}: ${cutText(plainText(member), ARGUMENT_VALUE_LIMIT)}`,
  ).join(", ");
}

function resultSummary(result: string, structured: StructuredToolResult | null): string {
  if (structured !== null && structured.safeSummary !== "") return structured.safeSummary;
  const line = result.split("\n").find((candidate) => candidate.trim() !== "") ?? result;
  const summary = cutText(line.trim(), SUMMARY_LIMIT);
  return summary === "" ? NO_OUTPUT : summary;
}

const EXECUTION_STATUSES: Readonly<Record<string, TranscriptExecutionStatus>> = {
  Succeeded: "succeeded",
  Refused: "refused",
  Failed: "failed",
};

const CALL_VERIFICATION_STATUSES: Readonly<Record<string, TranscriptVerificationStatus>> = {
  Passed: "passed",
  Failed: "failed",
  Missing: "missing",
};

function lookup<T>(table: Readonly<Record<string, T>>, value: unknown): T | undefined {
  return typeof value === "string" && Object.hasOwn(table, value) ? table[value] : undefined;
}

function withDetails(
  status: TranscriptVerificationStatus,
  summary: string | undefined,
  evidenceCount: number,
): TranscriptVerification {
  const verification: TranscriptVerification = { status };
  if (summary !== undefined) verification.summary = summary;
  if (evidenceCount >= 1) verification.evidenceCount = evidenceCount;
  return verification;
}

function nonEmpty(text: string | undefined): string | undefined {
  return text === "" ? undefined : text;
}

function callVerification(
  call: ToolCall,
  structured: StructuredToolResult | null,
): TranscriptVerification | undefined {
  if (structured !== null) {
    const { status, summary, evidenceArtifactIds } = structured.verification;
    return withDetails(status, nonEmpty(summary), evidenceArtifactIds.length);
  }
  const text = typeof call.verification === "string" ? call.verification : undefined;
  if (typeof call.verificationStatus !== "string" && text === undefined) return undefined;
  const status = lookup(CALL_VERIFICATION_STATUSES, call.verificationStatus) ?? "not-required";
  return withDetails(status, text, 0);
}

const VERIFICATION_RANK: Readonly<Record<StructuredToolResult["verification"]["status"], number>> =
  {
    "not-required": 0,
    passed: 1,
    pending: 2,
    failed: 3,
  };

function overallVerification(results: StructuredToolResult[]): TranscriptVerification | undefined {
  if (results.length === 0) return undefined;
  let chosen = results[0].verification;
  for (const { verification } of results) {
    if (VERIFICATION_RANK[verification.status] > VERIFICATION_RANK[chosen.status]) {
      chosen = verification;
    }
  }
  const evidenceCount = results.reduce(
    (sum, result) => sum + result.verification.evidenceArtifactIds.length,
    0,
  );
  return withDetails(chosen.status, nonEmpty(chosen.summary), evidenceCount);
}

function artifactSummary(artifact: ArtifactDescriptor): TranscriptArtifact {
  return {
    artifactId: artifact.artifactId,
    artifactType: artifact.artifactType,
    mediaType: artifact.mediaType,
    dataClass: artifact.dataClass,
    byteLength: artifact.byteLength,
    capabilityId: artifact.provenance.capabilityId,
  };
}

// Steps without a tool-call list, and calls without their three texts, are records the Bridge
// does not send; they are skipped, and the others keep the indices of their places.
function isCall(call: unknown): call is ToolCall {
  if (typeof call !== "object" || call === null) return false;
  const { tool, arguments: args, result } = call as Record<string, unknown>;
  return typeof tool === "string" && typeof args === "string" && typeof result === "string";
}

/** The transcript of an agent run's steps. */
export function projectAgentTranscript(steps: readonly AgentStep[]): AgentTranscript {
  const transcript: AgentTranscript = { steps: [], artifacts: [], evidence: [] };
  const structuredResults: StructuredToolResult[] = [];
  steps.forEach((step, stepIndex) => {
    const calls: unknown = (step as Partial<AgentStep> | null)?.toolCalls;
    if (!Array.isArray(calls)) return;
    calls.forEach((call: unknown, callIndex) => {
      if (!isCall(call)) return;
      const structured = readStructuredResult(call.result);
      const line: TranscriptLine = {
        id: `s${stepIndex}-c${callIndex}`,
        tool: call.tool,
        argsSummary: argsSummary(call.arguments),
        resultSummary: resultSummary(call.result, structured),
        detail: `arguments:\n${call.arguments}\n\nresult:\n${call.result}`,
      };
      const executionStatus = lookup(EXECUTION_STATUSES, call.executionStatus);
      if (executionStatus !== undefined) line.executionStatus = executionStatus;
      const verification = callVerification(call, structured);
      if (verification !== undefined) line.verification = verification;
      transcript.steps.push(line);
      if (structured === null) return;
      structuredResults.push(structured);
      transcript.artifacts.push(...structured.artifacts.map(artifactSummary));
      transcript.evidence.push(...structured.evidence);
    });
  });
  const verification = overallVerification(structuredResults);
  if (verification !== undefined) transcript.verification = verification;
  return transcript;
}
