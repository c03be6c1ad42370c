import { z } from "../../kit/zod.ts";
import { isoDateTime, lowerIdentifier, nonEmptyText } from "./identifiers.ts";

// The Bridge's verdict on whether a capability may run here. Every object is strict: a key the
// schema does not name makes the whole verdict invalid.

const topology = z.enum(["C0", "C1", "C2", "C3", "C4", "C5"]);
const pressure = z.enum(["unknown", "nominal", "elevated", "critical"]);
const optionalText = z.optional(z.nullable(nonEmptyText));
const optionalDateTime = z.optional(z.nullable(isoDateTime));
const count = (minimum: number) => z.int().check(z.minimum(minimum));
const optionalCount = (minimum: number) => z.optional(z.nullable(count(minimum)));
const optionalAmount = z.optional(z.nullable(z.number().check(z.minimum(0))));

const remedySchema = z.strictObject({
  code: lowerIdentifier,
  label: nonEmptyText,
  target: optionalText,
});

const reasonSchema = z.strictObject({
  code: lowerIdentifier,
  message: nonEmptyText,
  remedy: remedySchema,
});

const providerEvidenceSchema = z.strictObject({
  providerId: nonEmptyText,
  model: optionalText,
  source: z.enum(["none", "provider-contract", "catalog", "probe"]),
  completionHealthy: z.boolean(),
  chatCompletion: z.boolean(),
  structuredOutput: z.boolean(),
  nativeToolCalling: z.boolean(),
  multiStep: z.boolean(),
  isStale: z.boolean(),
  multiStepCanaryPasses: optionalCount(0),
  multiStepCanaryRequired: count(1),
  servedContextTokens: optionalCount(1),
  timeToFirstTokenMilliseconds: optionalAmount,
  sustainedTokensPerSecond: optionalAmount,
  observedAt: optionalDateTime,
  staleAfter: optionalDateTime,
  detail: optionalText,
});

const resourceEvidenceSchema = z.strictObject({
  memoryPressure: pressure,
  thermalPressure: pressure,
  totalMemoryBytes: optionalCount(0),
  availableMemoryBytes: optionalCount(0),
  batteryPolicy: z.enum(["unknown", "ac-power", "battery", "battery-saver"]),
  hardwareAcceleration: z.enum(["unknown", "unavailable", "available"]),
  observedAt: isoDateTime,
  evidenceSource: nonEmptyText,
});

const evidenceSchema = z.strictObject({
  configuredTopology: topology,
  effectiveTopology: topology,
  aiEnabled: z.boolean(),
  provider: providerEvidenceSchema,
  resources: resourceEvidenceSchema,
  capturedAt: isoDateTime,
});

export const vantryTopologyVerdictSchema = z.strictObject({
  schemaVersion: z.literal("1.0"),
  capabilityId: nonEmptyText,
  admitted: z.boolean(),
  band: z.enum(["engine-only", "explain-only", "guided", "agent-background", "agent-interactive"]),
  topology,
  reasons: z.array(reasonSchema),
  evidence: evidenceSchema,
});

export type VantryTopologyVerdict = z.infer<typeof vantryTopologyVerdictSchema>;
export type VantryVerdictReason = z.infer<typeof reasonSchema>;
