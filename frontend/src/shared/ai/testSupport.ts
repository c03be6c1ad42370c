// Fixtures of the AI settings tests: effective settings and a fake Bridge behind fetch.
import { vi } from "vitest";
import { createAISettingsClient } from "./aiSettingsClient.ts";
import type { EffectiveSettings } from "./effectiveSettings.ts";

/** Operations a test sends: the defaults of every field. */
export const OPERATIONS = {
  maxSteps: 5,
  maxWallClockSeconds: 600,
  maxConcurrentBackground: 1,
  retentionDays: 30,
  maxThreads: 50,
};

export function effectiveSettings(revision: string): EffectiveSettings {
  return {
    contractVersion: 1,
    revision,
    resolvedAt: "2026-03-01T10:00:00Z",
    settings: [
      {
        key: "agent.maxAutonomy",
        valueType: "string",
        effectiveScope: "user",
        provenance: { kind: "user", sourceReference: "settings.json" },
        authority: {
          writable: true,
          writer: "user",
          persistence: "file",
          allowedValues: ["advisory", "read-only", "approved-writes"],
        },
        redaction: { class: "public", masked: false, revealAllowed: false },
        enforcement: { state: "enforced", owner: "bridge" },
        value: "advisory",
      },
    ],
    providers: [{ id: "local", active: true, model: "small" }],
    actions: [{ id: "managed-inference", label: "Managed inference", available: false }],
    policy: { present: false, invalid: false },
  };
}

export interface SentRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

/** A fetch answering each request with the next of `answers` (a body and its status). */
export function fakeBridge(...answers: { body: unknown; status?: number }[]) {
  const sent: SentRequest[] = [];
  const fetchImpl = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push({
      method: init?.method ?? "GET",
      url: String(input),
      headers: { ...(init?.headers as Record<string, string> | undefined) },
      body: typeof init?.body === "string" ? JSON.parse(init.body) : init?.body,
    });
    const answer = answers.shift() ?? { body: { success: true } };
    const text = typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
    return new Response(text, { status: answer.status ?? 200 });
  });
  const client = createAISettingsClient({
    resolveBridgeBase: async () => "http://127.0.0.1:5290/",
    fetchImpl: fetchImpl as typeof fetch,
  });
  return { client, sent };
}
