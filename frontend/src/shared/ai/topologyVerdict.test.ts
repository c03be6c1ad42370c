import { describe, expect, it } from "vitest";
import { vantryTopologyVerdictSchema } from "./topologyVerdict.ts";

function validVerdict() {
  return {
    schemaVersion: "1.0",
    capabilityId: "shared.vantry-run",
    admitted: false,
    band: "explain-only",
    topology: "C2",
    reasons: [
      {
        code: "no-tool-calling",
        message: "The provider cannot call tools.",
        remedy: { code: "open-settings", label: "Open AI settings", target: "/settings?tab=ai" },
      },
    ],
    evidence: {
      configuredTopology: "C2",
      effectiveTopology: "C1",
      aiEnabled: true,
      provider: {
        providerId: "local",
        model: null,
        source: "probe",
        completionHealthy: true,
        chatCompletion: true,
        structuredOutput: false,
        nativeToolCalling: false,
        multiStep: false,
        isStale: false,
        multiStepCanaryPasses: 0,
        multiStepCanaryRequired: 3,
        servedContextTokens: 8192,
        timeToFirstTokenMilliseconds: 120.5,
        observedAt: "2026-03-01T10:00:00+01:00",
        detail: "probed",
      },
      resources: {
        memoryPressure: "nominal",
        thermalPressure: "unknown",
        totalMemoryBytes: 17179869184,
        availableMemoryBytes: null,
        batteryPolicy: "ac-power",
        hardwareAcceleration: "available",
        observedAt: "2026-03-01T09:00:00Z",
        evidenceSource: "host",
      },
      capturedAt: "2026-03-01T09:00:01.250Z",
    },
  };
}

type Verdict = ReturnType<typeof validVerdict>;

const valid = (verdict: unknown) => vantryTopologyVerdictSchema.safeParse(verdict).success;

describe("vantryTopologyVerdictSchema", () => {
  it("accepts a full verdict, and one whose optional evidence is absent", () => {
    expect(valid(validVerdict())).toBe(true);
    const sparse = validVerdict();
    const { model: _m, detail: _d, observedAt: _o, ...provider } = sparse.evidence.provider;
    const { target: _t, ...remedy } = sparse.reasons[0].remedy;
    expect(
      valid({
        ...sparse,
        reasons: [{ ...sparse.reasons[0], remedy }],
        evidence: { ...sparse.evidence, provider },
      }),
    ).toBe(true);
  });

  it.each<[string, (verdict: Verdict) => void]>([
    ["an extra key on the verdict", (v) => Object.assign(v, { note: "x" })],
    ["an extra key on a reason", (v) => Object.assign(v.reasons[0], { severity: "high" })],
    ["an extra key on a remedy", (v) => Object.assign(v.reasons[0].remedy, { href: "/" })],
    ["an extra key on the evidence", (v) => Object.assign(v.evidence, { host: "x" })],
    ["an extra key on provider evidence", (v) => Object.assign(v.evidence.provider, { gpu: 1 })],
    ["an extra key on resources", (v) => Object.assign(v.evidence.resources, { cpu: 1 })],
    ["schemaVersion 1.1", (v) => (v.schemaVersion = "1.1")],
    ["an upper-case reason code", (v) => (v.reasons[0].code = "No-tool-calling")],
    ["a reason code starting with a digit", (v) => (v.reasons[0].code = "1-fault")],
    ["an empty capability id", (v) => (v.capabilityId = "")],
    ["an unknown band", (v) => (v.band = "agent")],
    ["topology C6", (v) => (v.topology = "C6")],
    ["a date-time without a zone", (v) => (v.evidence.capturedAt = "2026-03-01T09:00:00")],
    ["a canary requirement of 0", (v) => (v.evidence.provider.multiStepCanaryRequired = 0)],
    ["a fractional token count", (v) => (v.evidence.provider.servedContextTokens = 1.5)],
    ["a negative latency", (v) => (v.evidence.provider.timeToFirstTokenMilliseconds = -1)],
    ["an empty remedy target", (v) => (v.reasons[0].remedy.target = "")],
    ["missing resources", (v) => Reflect.deleteProperty(v.evidence, "resources")],
  ])("rejects the whole verdict for %s", (_name, spoil) => {
    const verdict = validVerdict();
    spoil(verdict);
    expect(valid(verdict)).toBe(false);
  });
});
