import { describe, expect, it } from "vitest";

import { governanceCards, invalidPolicyAlert } from "./governance.ts";
import { entry, settingsOf } from "./sectionFixtures.ts";

const HOST = "account.example.test";

const ORG_ENTRIES = [
  entry("agent.maxAutonomy", "advisory", { scope: "organization" }),
  entry("history.maxThreads", 25, { scope: "organization" }),
  entry("provider.active", "local"),
];

/** The card with `label` as the summary shows it for these entries and policy. */
function card(label: string, policy: Record<string, unknown>, entries = ORG_ENTRIES) {
  const found = governanceCards(settingsOf(entries, policy), HOST).find((c) => c.label === label);
  return found && { value: found.value, detail: found.detail };
}

describe("governanceCards", () => {
  it("lists the four cards in order", () => {
    expect(governanceCards(settingsOf([]), HOST).map((c) => c.label)).toEqual([
      "Authority",
      "Policy state",
      "Device",
      "Local custody",
    ]);
  });

  it.each([
    {
      policy: { managementMode: "managed", issuer: HOST },
      want: { value: "Aldrem account", detail: "2 organization controls" },
    },
    {
      policy: { managementMode: "managed", issuer: "ACCOUNT.example.test" },
      want: { value: "Aldrem account", detail: "2 organization controls" },
    },
    {
      policy: { managementMode: "cloud", issuer: "customer-control-plane" },
      want: { value: "Customer control plane", detail: "2 organization controls" },
    },
    {
      policy: { managementMode: "managed", issuer: "account.example.test.evil" },
      want: { value: "This device", detail: "2 organization controls" },
    },
    {
      policy: { managementMode: "standalone", issuer: HOST },
      want: { value: "Aldrem account", detail: "Standalone configuration" },
    },
    { policy: {}, want: { value: "This device", detail: "Standalone configuration" } },
    {
      policy: { managementMode: 7, issuer: ["x"] },
      want: { value: "This device", detail: "Standalone configuration" },
    },
  ])("gives the authority of $policy", ({ policy, want }) => {
    expect(card("Authority", policy)).toEqual(want);
  });

  it.each([
    {
      policy: { freshness: "offline-grace", revision: "42" },
      want: ["Offline grace", "Signed revision 42"],
    },
    { policy: { freshness: "fresh" }, want: ["Current", "No remote revision"] },
    { policy: { freshness: "expired", revision: "" }, want: ["Expired", "No remote revision"] },
    { policy: { freshness: "stale", revision: 9 }, want: ["Local only", "No remote revision"] },
    { policy: { freshness: "constructor" }, want: ["Local only", "No remote revision"] },
  ])("gives the policy state of $policy", ({ policy, want: [value, detail] }) => {
    expect(card("Policy state", policy)).toEqual({ value, detail });
  });

  it.each([
    {
      policy: { managementMode: "managed", deviceStatus: "enrolled", signature: "verified" },
      want: ["enrolled", "Signature verified"],
    },
    {
      policy: { managementMode: "managed", signature: "unsigned" },
      want: ["Not enrolled", "unsigned"],
    },
    { policy: { managementMode: "standalone" }, want: ["Local", "Not applicable"] },
    { policy: { deviceStatus: 1, signature: false }, want: ["Local", "Not applicable"] },
  ])("gives the device of $policy", ({ policy, want: [value, detail] }) => {
    expect(card("Device", policy)).toEqual({ value, detail });
  });

  it.each([
    { kinds: [], want: "No OS inputs" },
    { kinds: ["environment", "user"], want: "1 protected input" },
    { kinds: ["environment", "environment", "environment"], want: "3 protected inputs" },
  ])("counts $kinds as the local custody", ({ kinds, want }) => {
    const entries = kinds.map((kind, i) => entry(`k${i}`, "v", { provenance: kind }));
    expect(card("Local custody", {}, entries)).toEqual({
      value: want,
      detail: "Secrets and private targets stay here",
    });
  });
});

describe("invalidPolicyAlert", () => {
  it.each([
    { policy: { invalid: false, error: "ignored" }, want: undefined },
    {
      policy: { invalid: true, error: "Signature mismatch." },
      want: "Organization policy is invalid and Vantry has failed closed. Signature mismatch.",
    },
    {
      policy: { invalid: true, error: { code: 3 } },
      want: "Organization policy is invalid and Vantry has failed closed. ",
    },
  ])("alerts for $policy", ({ policy, want }) => {
    expect(invalidPolicyAlert(settingsOf([], policy))).toBe(want);
  });
});
