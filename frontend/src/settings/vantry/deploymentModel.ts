// What the deployment section derives from the effective settings: providers, custody lanes,
// which fields a provider needs and the body a save sends.
import { Building2, Cloud, Cpu, KeyRound, Network, Server, type LucideIcon } from "lucide-react";
import type { ProviderConfiguration } from "../../shared/ai/aiSettingsClient.ts";
import type {
  EffectiveSettings,
  ProviderEntry,
  SettingEntry,
} from "../../shared/ai/effectiveSettings.ts";
import {
  allowedValues,
  findVantrySetting,
  isWritable,
  lockReason,
  settingString,
  textOf,
} from "./settingLookup.ts";

export interface ProviderInfo {
  id: string;
  label: string;
  note: string;
  icon: LucideIcon;
}

export interface LaneInfo extends ProviderInfo {
  providers: readonly string[];
  defaultProvider: string;
}

const KEY_NOTE = "Your key, sent directly to the provider";

export const PROVIDERS: readonly ProviderInfo[] = [
  {
    id: "local",
    label: "On-device",
    note: "Private and available without network egress",
    icon: Cpu,
  },
  {
    id: "openai-compatible",
    label: "Your infrastructure",
    note: "GPU box or in-tenant compatible endpoint",
    icon: Server,
  },
  { id: "openai", label: "OpenAI", note: KEY_NOTE, icon: Cloud },
  { id: "anthropic", label: "Anthropic", note: KEY_NOTE, icon: Cloud },
  {
    id: "openrouter",
    label: "OpenRouter",
    note: "Your key with flexible model routing",
    icon: Network,
  },
  {
    id: "azure",
    label: "Azure OpenAI",
    note: "Your deployment with a declared network boundary",
    icon: Building2,
  },
  { id: "gemini", label: "Gemini", note: "Your key, sent directly to Google AI", icon: Cloud },
];

export const LANES: readonly LaneInfo[] = [
  {
    id: "on-device",
    label: "On-device",
    note: "Private and available without network egress",
    icon: Cpu,
    providers: ["local"],
    defaultProvider: "local",
  },
  {
    id: "network",
    label: "Network",
    note: "Your infrastructure or in-network endpoint",
    icon: Server,
    providers: ["openai-compatible"],
    defaultProvider: "openai-compatible",
  },
  {
    id: "cloud",
    label: "Cloud",
    note: "Managed cloud deployment with an explicit boundary",
    icon: Building2,
    providers: ["azure"],
    defaultProvider: "azure",
  },
  {
    id: "api",
    label: "API",
    note: "Bring a provider key for direct model access",
    icon: KeyRound,
    providers: ["openai", "anthropic", "openrouter", "gemini"],
    defaultProvider: "openai",
  },
];

const ENDPOINT_PROVIDERS = new Set(["openai-compatible", "azure"]);
const CAPABILITY_TESTED = new Set(["openai-compatible", "openrouter"]);
const KEYLESS = new Set(["local", "openai-compatible"]);

const ENDPOINT_EXAMPLES: Record<string, string> = {
  azure: "https://your-resource.openai.azure.com",
  "openai-compatible": "https://inference.example.internal:8443/v1",
};

/** The older name of the on-device provider. */
const canonicalProvider = (id: string) => (id === "ollama" ? "local" : id);

export function providerInfo(id: string): ProviderInfo | undefined {
  return PROVIDERS.find((provider) => provider.id === id);
}

/** The provider "provider.active" names, "local" when it names none. */
export function activeProviderId(settings: EffectiveSettings): string {
  const active = settingString(findVantrySetting(settings, "provider.active"));
  return canonicalProvider(active ?? "local");
}

/** The allowed values of "provider.active", or every provider when it lists none. */
export function allowedProviders(settings: EffectiveSettings): ReadonlySet<string> {
  const listed = (allowedValues(findVantrySetting(settings, "provider.active")) ?? []).flatMap(
    (value) => (typeof value === "string" ? [canonicalProvider(value)] : []),
  );
  return new Set(listed.length > 0 ? listed : PROVIDERS.map((provider) => provider.id));
}

/** The lane holding the provider; the first lane when none does. */
export function laneOf(providerId: string): LaneInfo {
  return LANES.find((lane) => lane.providers.includes(providerId)) ?? LANES[0];
}

export type Locus = "in-network" | "cloud";

/** The provider's setting entries. */
export interface ProviderSettings {
  model: SettingEntry | undefined;
  credential: SettingEntry | undefined;
  endpoint: SettingEntry | undefined;
  deployment: SettingEntry | undefined;
}

/** What the configuration box reads of one provider. */
export interface ProviderView {
  id: string;
  active: boolean;
  configured: boolean;
  /** The entry's model, endpoint summary and deployment, when non-empty text. */
  model?: string;
  endpointSummary?: string;
  deployment?: string;
  locus: Locus;
  settings: ProviderSettings;
  credentialStored: boolean;
  needsEndpoint: boolean;
  isAzure: boolean;
  /** "Test capability" is offered. */
  capabilityTested: boolean;
  writable: boolean;
  lockWarning?: string;
  revealOffered: boolean;
  endpointPlaceholder: string;
  /** "Active now" or "Configure selection", then the entry's model, endpoint and locus. */
  summary: string;
}

const nonEmpty = (value: unknown) => {
  const text = textOf(value);
  return text !== undefined && text.trim() !== "" ? text : undefined;
};

/** Present and marked not writable. */
const locked = (entry: SettingEntry | undefined) =>
  entry !== undefined && entry.authority.writable !== true;

function providerSettings(settings: EffectiveSettings, id: string): ProviderSettings {
  const setting = (name: string) => findVantrySetting(settings, `provider.${id}.${name}`);
  return {
    model: setting("model"),
    credential: setting("credential"),
    endpoint: setting("endpoint"),
    deployment: setting("deployment"),
  };
}

function summaryOf(entry: ProviderEntry | undefined): string {
  const known = [entry?.model, entry?.endpointSummary, entry?.locus].flatMap((value) => {
    const text = nonEmpty(value);
    return text === undefined ? [] : [text];
  });
  return [entry?.active === true ? "Active now" : "Configure selection", ...known].join(" · ");
}

export function providerView(settings: EffectiveSettings, id: string): ProviderView {
  const entry = settings.providers.find((provider) => provider.id === id);
  const own = providerSettings(settings, id);
  const writable =
    id === "local"
      ? isWritable(findVantrySetting(settings, "provider.active"))
      : !Object.values(own).some(locked);
  const needsEndpoint = ENDPOINT_PROVIDERS.has(id);
  const endpointSummary = nonEmpty(entry?.endpointSummary);
  return {
    id,
    active: entry?.active === true,
    configured: entry?.configured === true,
    model: nonEmpty(entry?.model),
    endpointSummary,
    deployment: nonEmpty(entry?.deployment),
    locus: textOf(entry?.locus) === "cloud" ? "cloud" : "in-network",
    settings: own,
    credentialStored: settingString(own.credential) === "present",
    needsEndpoint,
    isAzure: id === "azure",
    capabilityTested: CAPABILITY_TESTED.has(id),
    writable,
    lockWarning: writable ? undefined : (lockReason(own.credential) ?? lockReason(own.model)),
    revealOffered:
      needsEndpoint &&
      endpointSummary !== undefined &&
      own.endpoint?.redaction.revealAllowed === true,
    endpointPlaceholder: settingString(own.endpoint) ?? ENDPOINT_EXAMPLES[id] ?? "",
    summary: summaryOf(entry),
  };
}

/** The four text inputs of the configuration box. */
export interface DeploymentInputs {
  model: string;
  endpoint: string;
  apiKey: string;
  deployment: string;
}

export const EMPTY_INPUTS: DeploymentInputs = {
  model: "",
  endpoint: "",
  apiKey: "",
  deployment: "",
};

export function saveLabel(view: ProviderView): string {
  if (view.id === "local") return "Use on-device";
  return view.configured ? "Save & use" : "Configure & use";
}

const typed = (value: string) => value.trim() !== "";

/** Writable, and nothing the provider needs is missing. */
export function canSave(view: ProviderView, inputs: DeploymentInputs): boolean {
  if (!view.writable) return false;
  if (view.needsEndpoint && !typed(inputs.endpoint) && view.endpointSummary === undefined)
    return false;
  if (view.id === "openai-compatible" && !typed(inputs.model) && view.model === undefined)
    return false;
  if (view.isAzure && !typed(inputs.deployment) && view.deployment === undefined) return false;
  return KEYLESS.has(view.id) || view.credentialStored || typed(inputs.apiKey);
}

/** The provider and, trimmed, each input the provider takes that was typed. */
export function saveBody(
  view: ProviderView,
  inputs: DeploymentInputs,
  locus: Locus,
): ProviderConfiguration {
  const body: ProviderConfiguration = { provider: view.id };
  const put = (key: "apiKey" | "model" | "endpoint" | "deployment", value: string) => {
    if (typed(value)) body[key] = value.trim();
  };
  if (view.id === "local") {
    put("model", inputs.model);
    return body;
  }
  put("apiKey", inputs.apiKey);
  if (!view.isAzure) put("model", inputs.model);
  if (view.needsEndpoint) {
    put("endpoint", inputs.endpoint);
    body.locus = locus;
  }
  if (view.isAzure) put("deployment", inputs.deployment);
  return body;
}
