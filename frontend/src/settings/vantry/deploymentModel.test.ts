import { describe, expect, it } from "vitest";
import type { ProviderEntry, SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import {
  activeProviderId,
  allowedProviders,
  canSave,
  EMPTY_INPUTS,
  laneOf,
  providerView,
  saveBody,
  saveLabel,
  type DeploymentInputs,
} from "./deploymentModel.ts";
import { setting, surfaceSettings } from "./surfaceFixtures.ts";

const ALL = ["local", "openai-compatible", "openai", "anthropic", "openrouter", "azure", "gemini"];

/** Every setting of `id`, writable, and a credential when `stored`. */
function providerEntries(id: string, stored = false): SettingEntry[] {
  return [
    setting(`provider.${id}.model`, null),
    setting(`provider.${id}.credential`, stored ? "present" : "absent"),
    setting(`provider.${id}.endpoint`, null),
    setting(`provider.${id}.deployment`, null),
  ];
}

function view(id: string, entry: Partial<ProviderEntry> = {}, entries = providerEntries(id)) {
  return providerView(
    surfaceSettings(
      [setting("provider.active", "local"), ...entries],
      [{ id, active: false, ...entry }],
    ),
    id,
  );
}

const inputs = (typed: Partial<DeploymentInputs>) => ({ ...EMPTY_INPUTS, ...typed });

describe("allowed providers and lanes", () => {
  it.each([
    ["no allowed values", undefined, ALL],
    ["an empty list", [], ALL],
    ["local and openai", ["local", "openai"], ["local", "openai"]],
    ["unknown ids and non-text", ["openai", 7, null, "mystery"], ["openai", "mystery"]],
    ["the older on-device name", ["ollama"], ["local"]],
  ])("%s", (_name, allowed, expected) => {
    const settings = surfaceSettings([
      setting("provider.active", "local", { allowedValues: allowed }),
    ]);
    expect([...allowedProviders(settings)]).toEqual(expected);
  });

  it.each([
    ["absent", [], "local"],
    ["ollama", [setting("provider.active", "ollama")], "local"],
    ["a number", [setting("provider.active", 3)], "local"],
    ["azure", [setting("provider.active", "azure")], "azure"],
  ])("the active provider when provider.active is %s", (_name, entries, expected) => {
    expect(activeProviderId(surfaceSettings(entries))).toBe(expected);
  });

  it.each([
    ["local", "on-device"],
    ["openai-compatible", "network"],
    ["azure", "cloud"],
    ["gemini", "api"],
    ["mystery", "on-device"],
  ])("%s lies in the %s lane", (provider, lane) => {
    expect(laneOf(provider).id).toBe(lane);
  });
});

describe("the provider's view", () => {
  it("reads only text from the provider entry", () => {
    const shown = view("openai", { active: true, model: 42, endpointSummary: "", locus: "cloud" });
    expect(shown.summary).toBe("Active now · cloud");
    expect(shown.model).toBeUndefined();
    expect(view("openai", { model: "gpt", configured: "yes" }).configured).toBe(false);
  });

  it("is not writable with any own setting locked, and shows the credential's reason first", () => {
    const locked = [
      setting("provider.openai.model", null, { writable: false, lockReason: "Model fixed" }),
      setting("provider.openai.credential", "absent", { writable: false, lockReason: "Key fixed" }),
    ];
    expect(view("openai", {}, locked)).toMatchObject({ writable: false, lockWarning: "Key fixed" });
    expect(view("openai", {}, [locked[0]])).toMatchObject({ lockWarning: "Model fixed" });
    // Absent settings are not locked ones.
    expect(view("openai", {}, [])).toMatchObject({ writable: true, lockWarning: undefined });
  });

  it("offers the reveal only with an endpoint summary and a revealable endpoint setting", () => {
    const revealable = [setting("provider.azure.endpoint", "https://x", { revealAllowed: true })];
    expect(view("azure", { endpointSummary: "https://x…" }, revealable).revealOffered).toBe(true);
    expect(view("azure", {}, revealable).revealOffered).toBe(false);
    expect(view("azure", { endpointSummary: "https://x…" }).revealOffered).toBe(false);
    expect(view("azure", {}, revealable).endpointPlaceholder).toBe("https://x");
  });
});

describe("the save button", () => {
  it.each([
    ["local", {}, {}, "Use on-device", true],
    ["openai", { configured: true }, {}, "Save & use", false],
    ["openai", {}, { apiKey: "sk-1" }, "Configure & use", true],
    ["openai", {}, { apiKey: "   " }, "Configure & use", false],
    ["openai-compatible", {}, { endpoint: "https://h" }, "Configure & use", false],
    ["openai-compatible", { model: "m" }, { endpoint: "https://h" }, "Configure & use", true],
    ["openai-compatible", { endpointSummary: "h", model: "m" }, {}, "Configure & use", true],
    ["azure", { endpointSummary: "h" }, { apiKey: "k" }, "Configure & use", false],
    ["azure", { endpointSummary: "h" }, { apiKey: "k", deployment: "d" }, "Configure & use", true],
    ["azure", { deployment: "d" }, { apiKey: "k" }, "Configure & use", false],
  ])("%s %o typed %o: %s, enabled %s", (id, entry, typed, label, enabled) => {
    const shown = view(id, entry);
    expect(saveLabel(shown)).toBe(label);
    expect(canSave(shown, inputs(typed))).toBe(enabled);
  });

  it("needs no key once one is stored, and nothing when not writable", () => {
    expect(canSave(view("anthropic", {}, providerEntries("anthropic", true)), EMPTY_INPUTS)).toBe(
      true,
    );
    const locked = [setting("provider.openai.credential", "absent", { writable: false })];
    expect(canSave(view("openai", {}, locked), inputs({ apiKey: "k" }))).toBe(false);
    const activeLocked = providerView(
      surfaceSettings([setting("provider.active", "openai", { writable: false })]),
      "local",
    );
    expect(canSave(activeLocked, EMPTY_INPUTS)).toBe(false);
  });
});

describe("what a save sends", () => {
  const all = inputs({ model: " m ", endpoint: " https://h ", apiKey: " k ", deployment: " d " });
  it.each([
    ["local", all, { provider: "local", model: "m" }],
    ["local", EMPTY_INPUTS, { provider: "local" }],
    ["anthropic", EMPTY_INPUTS, { provider: "anthropic" }],
    ["openai", all, { provider: "openai", apiKey: "k", model: "m" }],
    [
      "openai-compatible",
      all,
      {
        provider: "openai-compatible",
        apiKey: "k",
        model: "m",
        endpoint: "https://h",
        locus: "cloud",
      },
    ],
    [
      "azure",
      all,
      { provider: "azure", apiKey: "k", endpoint: "https://h", locus: "cloud", deployment: "d" },
    ],
    ["azure", inputs({ model: "m" }), { provider: "azure", locus: "cloud" }],
  ])("%s with %o", (id, typed, expected) => {
    expect(saveBody(view(id), typed, "cloud")).toEqual(expected);
  });
});
