import { z } from "../../kit/zod.ts";
import {
  isoDateTime,
  lowerIdentifier,
  nonEmptyText,
  upperIdentifier,
} from "../../shared/ai/identifiers.ts";

// The structured form a tool call's result text may take: strict throughout, so that an unknown
// key anywhere makes the whole result plain text.

export const artifactIdSchema = z.string().check(z.regex(/^sha256:[0-9a-f]{64}$/));

const provenanceSchema = z.strictObject({
  capabilityId: nonEmptyText,
  operationRef: nonEmptyText,
  runId: z.optional(z.string()),
  inputArtifactIds: z.array(artifactIdSchema),
  providerId: z.optional(nonEmptyText),
  modelId: z.optional(nonEmptyText),
  engineVersion: z.optional(nonEmptyText),
});

export const artifactDescriptorSchema = z.strictObject({
  artifactFormatVersion: z.int().check(z.minimum(1)),
  artifactId: artifactIdSchema,
  artifactType: lowerIdentifier,
  codecId: lowerIdentifier,
  codecVersion: z.int().check(z.minimum(1)),
  mediaType: nonEmptyText,
  dataClass: z.enum(["D0", "D1", "D2", "D3"]),
  byteLength: z.int().check(z.minimum(0)),
  createdAtUtc: isoDateTime,
  expiresAtUtc: isoDateTime,
  provenance: provenanceSchema,
});

export const resultVerificationSchema = z.strictObject({
  status: z.enum(["not-required", "pending", "passed", "failed"]),
  verifiedAtUtc: z.optional(isoDateTime),
  summary: z.optional(z.string()),
  evidenceArtifactIds: z.array(artifactIdSchema),
});

export const structuredToolResultSchema = z.strictObject({
  status: z.enum(["succeeded", "partial", "refused", "failed", "cancelled"]),
  safeSummary: z.string(),
  machine: z.optional(z.unknown()),
  inputBinding: z.optional(
    z.strictObject({
      digest: z.optional(nonEmptyText),
      surface: z.optional(nonEmptyText),
      mode: z.optional(nonEmptyText),
    }),
  ),
  artifacts: z.array(artifactDescriptorSchema),
  evidence: z.array(z.strictObject({ artifactId: artifactIdSchema, relationship: nonEmptyText })),
  citations: z.array(z.strictObject({ label: nonEmptyText, target: nonEmptyText })),
  unavailable: z.optional(
    z.strictObject({ code: upperIdentifier, reason: nonEmptyText, remedy: nonEmptyText }),
  ),
  verification: resultVerificationSchema,
});

export type ArtifactDescriptor = z.infer<typeof artifactDescriptorSchema>;
export type StructuredToolResult = z.infer<typeof structuredToolResultSchema>;

/** The codecs this front end reads, each with the one version it supports. */
export const SUPPORTED_CODECS: Readonly<Record<string, number>> = {
  validation: 1,
  diff: 1,
  scorecard: 1,
  "evidence-pack": 1,
  "migration-plan": 1,
};

export const SUPPORTED_ARTIFACT_FORMAT_VERSION = 1;

// A first look that only needs the artifacts' format versions, so that a newer format is
// recognised before its other keys are judged.
const formatVersionsSchema = z.looseObject({
  artifacts: z.array(z.looseObject({ artifactFormatVersion: z.int().check(z.minimum(1)) })),
});

function isSupported(artifact: ArtifactDescriptor): boolean {
  return (
    artifact.artifactFormatVersion === SUPPORTED_ARTIFACT_FORMAT_VERSION &&
    Object.hasOwn(SUPPORTED_CODECS, artifact.codecId) &&
    SUPPORTED_CODECS[artifact.codecId] === artifact.codecVersion
  );
}

/** The structured result a call's result text holds, or null when it is plain text. */
export function readStructuredResult(text: string): StructuredToolResult | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const first = formatVersionsSchema.safeParse(value);
  if (!first.success) return null;
  if (
    first.data.artifacts.some((a) => a.artifactFormatVersion > SUPPORTED_ARTIFACT_FORMAT_VERSION)
  ) {
    return null;
  }
  const strict = structuredToolResultSchema.safeParse(value);
  if (!strict.success || !strict.data.artifacts.every(isSupported)) return null;
  return strict.data;
}
