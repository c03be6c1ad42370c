import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type {
  EffectiveSettings,
  ProviderEntry,
  SettingsOutcome,
} from "../../shared/ai/effectiveSettings.ts";
import { DeploymentSection } from "./DeploymentSection.tsx";
import { setting, surfaceSettings, type SettingOptions } from "./surfaceFixtures.ts";

const ok = (message = "Provider updated."): SettingsOutcome => ({ success: true, message });
const refused: SettingsOutcome = {
  success: false,
  message: "The Bridge refused this settings change.",
};

function providerSettings(
  active: string,
  options: {
    allowed?: unknown[];
    stored?: string[];
    revision?: string;
    entry?: SettingOptions;
  } = {},
  providers: ProviderEntry[] = [],
) {
  const own = ["local", "openai-compatible", "openai", "anthropic", "azure"].flatMap((id) => [
    setting(`provider.${id}.model`, null, options.entry),
    setting(`provider.${id}.credential`, options.stored?.includes(id) ? "present" : "absent"),
    setting(`provider.${id}.endpoint`, null, { revealAllowed: true }),
    setting(`provider.${id}.deployment`, null),
  ]);
  return surfaceSettings(
    [setting("provider.active", active, { allowedValues: options.allowed }), ...own],
    providers,
    options.revision,
  );
}

function renderSection(settings: EffectiveSettings, overrides: Record<string, unknown> = {}) {
  const actions = {
    onConfigureProvider: vi.fn(async () => ok()),
    onRemoveCredential: vi.fn(async () => ok("Credential removed.")),
    onTestConnection: vi.fn(async () => ok("Connection is ready.")),
    onTestCapability: vi.fn(async () => ok("Capability evidence updated.")),
    onRevealTarget: vi.fn(async () => ok("Private target revealed for editing.")),
    ...overrides,
  };
  const view = render(<DeploymentSection settings={settings} {...actions} />);
  const rerender = (next: EffectiveSettings) =>
    view.rerender(<DeploymentSection settings={next} {...actions} />);
  return { actions, rerender, user: userEvent.setup() };
}

const lane = (name: string) =>
  within(screen.getByRole("list", { name: "AI custody lanes" })).getByRole("button", {
    name: new RegExp(`^${name}`),
  });
const pill = (name: string) =>
  within(screen.getByRole("group", { name: "API provider options" })).getByRole("button", { name });
const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const status = () => screen.getByRole("status");

describe("DeploymentSection lanes", () => {
  it("disables lanes and pills outside the allowed providers", async () => {
    const { user } = renderSection(providerSettings("local", { allowed: ["local", "openai"] }));
    expect(lane("On-device")).toBeEnabled();
    expect(lane("Network")).toBeDisabled();
    expect(lane("Cloud")).toBeDisabled();
    await user.click(lane("API"));
    expect(pill("OpenAI")).toBeEnabled();
    for (const name of ["Anthropic", "OpenRouter", "Gemini"]) expect(pill(name)).toBeDisabled();
  });

  it("allows every lane without allowed values and marks the selected one", async () => {
    const { user } = renderSection(providerSettings("ollama"));
    for (const name of ["On-device", "Network", "Cloud", "API"]) expect(lane(name)).toBeEnabled();
    expect(lane("On-device")).toHaveAttribute("aria-pressed", "true");
    expect(field("On-device model")).toBeInTheDocument();
    await user.click(lane("API"));
    expect(lane("API")).toHaveAttribute("aria-pressed", "true");
    expect(pill("OpenAI")).toHaveAttribute("aria-pressed", "true");
  });

  it("carries the organisation chip when the active provider is managed", () => {
    const managed = surfaceSettings([
      setting("provider.active", "local", { scope: "organization" }),
    ]);
    managed.policy.sourcePath = "/etc/aldrem/policy.json";
    renderSection(managed);
    expect(screen.getByText("Managed by your organization")).toHaveAttribute(
      "title",
      "/etc/aldrem/policy.json",
    );
  });

  it("keeps the provider when its own lane is clicked, and clears what was typed", async () => {
    const { user } = renderSection(providerSettings("local"));
    await user.click(lane("API"));
    await user.click(pill("Anthropic"));
    await user.type(field("Model"), "claude");
    await user.click(lane("API"));
    expect(pill("Anthropic")).toHaveAttribute("aria-pressed", "true");
    expect(field("Model")).toHaveValue("");
  });
});

describe("DeploymentSection save", () => {
  it("needs a key for a provider without a stored credential, and sends it", async () => {
    const { user, actions } = renderSection(providerSettings("local"));
    await user.click(lane("API"));
    await user.click(pill("Anthropic"));
    const save = screen.getByRole("button", { name: "Configure & use" });
    expect(save).toBeDisabled();
    const credential = field("Credential");
    expect(credential).toHaveAttribute("type", "password");
    await user.type(credential, "sk-secret");
    await user.click(save);
    expect(actions.onConfigureProvider).toHaveBeenCalledWith({
      provider: "anthropic",
      apiKey: "sk-secret",
    });
    expect(credential).toHaveValue("");
    expect(status()).toHaveTextContent("Provider updated.");
    expect(document.body.innerHTML).not.toContain("sk-secret");
  });

  it("sends no key once one is stored", async () => {
    const { user, actions } = renderSection(
      providerSettings("anthropic", { stored: ["anthropic"] }),
    );
    expect(field("Replace credential")).toHaveValue("");
    expect(field("Replace credential")).toHaveAttribute(
      "placeholder",
      "Stored securely · enter only to replace",
    );
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    expect(actions.onConfigureProvider).toHaveBeenCalledWith({ provider: "anthropic" });
  });

  it("keeps typed input after a failure and shows the failure", async () => {
    const { user } = renderSection(providerSettings("openai"), {
      onConfigureProvider: vi.fn(async () => refused),
    });
    await user.type(field("Credential"), "sk-1");
    await user.type(field("Model"), "gpt");
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    expect(status()).toHaveTextContent("The Bridge refused this settings change.");
    expect(field("Credential")).toHaveValue("sk-1");
    expect(field("Model")).toHaveValue("gpt");
  });

  it("clears the credential and the endpoint when the revision changes", async () => {
    const { user, rerender } = renderSection(providerSettings("azure"));
    await user.type(field("Endpoint"), "https://h");
    await user.type(field("Credential"), "k");
    await user.type(field("Deployment"), "d");
    rerender(providerSettings("azure", { revision: "rev-2" }));
    expect(field("Endpoint")).toHaveValue("");
    expect(field("Credential")).toHaveValue("");
    expect(field("Deployment")).toHaveValue("d");
  });

  it("a failed save without a reload keeps the key until a later revision clears it", async () => {
    const { user, rerender } = renderSection(providerSettings("openai"), {
      onConfigureProvider: vi.fn(async () => refused),
    });
    await user.type(field("Credential"), "sk-1");
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    expect(status()).toHaveTextContent("The Bridge refused this settings change.");
    expect(field("Credential")).toHaveValue("sk-1");
    rerender(providerSettings("openai", { revision: "rev-2" }));
    expect(field("Credential")).toHaveValue("");
  });

  it("sets the declared location from the provider entry", async () => {
    const cloud = [{ id: "azure", active: true, locus: "cloud" }];
    const { user, actions, rerender } = renderSection(providerSettings("azure", {}, cloud));
    expect(screen.getByRole("radio", { name: "Cloud-hosted" })).toBeChecked();
    await user.click(screen.getByRole("radio", { name: "Inside your network" }));
    await user.type(field("Endpoint"), "https://h");
    await user.type(field("Credential"), "k");
    await user.type(field("Deployment"), "d");
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    expect(actions.onConfigureProvider).toHaveBeenCalledWith(
      expect.objectContaining({ locus: "in-network" }),
    );
    rerender(providerSettings("azure", { revision: "rev-2" }, cloud));
    expect(screen.getByRole("radio", { name: "Cloud-hosted" })).toBeChecked();
  });

  it("disables fields whose setting is not writable and shows the lock reason", () => {
    const locked = { writable: false, lockReason: "Set by your administrator" };
    renderSection(providerSettings("openai", { entry: locked }));
    expect(field("Model")).toBeDisabled();
    expect(field("Credential")).toBeEnabled();
    expect(screen.getByText("Set by your administrator")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Configure & use" })).toBeDisabled();
  });
});

describe("DeploymentSection tests and reveal", () => {
  const summary = [
    {
      id: "azure",
      active: true,
      configured: true,
      endpointSummary: "https://p…",
      deployment: "d1",
    },
  ];

  it("puts a revealed endpoint into the endpoint field only", async () => {
    const endpoint = "https://private.example.internal/openai";
    const { user } = renderSection(providerSettings("azure", {}, summary), {
      onRevealTarget: vi.fn(async () => ({
        ...ok("Private target revealed for editing."),
        value: endpoint,
      })),
    });
    await user.click(screen.getByRole("button", { name: "Reveal private target for editing" }));
    expect(field("Endpoint")).toHaveValue(endpoint);
    expect(status()).toHaveTextContent("Private target revealed for editing.");
    const holders = [...document.body.querySelectorAll("*")].filter((element) =>
      [...element.attributes].some((attribute) => attribute.value.includes(endpoint)),
    );
    expect(holders).toEqual([field("Endpoint")]);
    expect(document.body.textContent).not.toContain(endpoint);
  });

  it("keeps only the pending action's button busy, and reports an action that throws", async () => {
    const { user } = renderSection(providerSettings("azure", { stored: ["azure"] }, summary), {
      onTestConnection: vi.fn(() => new Promise<SettingsOutcome>(() => {})),
      onRevealTarget: vi.fn(async () => {
        throw new Error("gone");
      }),
    });
    await user.click(screen.getByRole("button", { name: "Test connection" }));
    expect(screen.getByRole("button", { name: "Test connection" })).toBeDisabled();
    const reveal = screen.getByRole("button", { name: "Reveal private target for editing" });
    expect(reveal).toBeEnabled();
    await user.click(reveal);
    expect(status()).toHaveTextContent("Provider could not be updated.");
    expect(screen.getByRole("button", { name: "Save & use" })).toBeEnabled();
  });

  it("offers the tests by provider and configuration", async () => {
    const { user, actions } = renderSection(
      providerSettings("openai-compatible", {}, [
        { id: "openai-compatible", active: true, configured: true },
      ]),
    );
    await user.click(screen.getByRole("button", { name: "Test capability" }));
    expect(actions.onTestCapability).toHaveBeenCalledWith("openai-compatible");
    await user.click(lane("API"));
    expect(screen.queryByRole("button", { name: "Test capability" })).toBeNull();
    expect(screen.getByRole("button", { name: "Test connection" })).toBeDisabled();
    await user.click(lane("On-device"));
    await user.click(screen.getByRole("button", { name: "Test connection" }));
    expect(actions.onTestConnection).toHaveBeenCalledWith("local");
  });

  it("asks before removing a stored credential", async () => {
    const { user, actions } = renderSection(providerSettings("openai", { stored: ["openai"] }));
    await user.click(screen.getByRole("button", { name: "Remove credential" }));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent(
      "Remove the key from this device? The provider, model, endpoint, and declared location " +
        "stay configured.",
    );
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(actions.onRemoveCredential).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "Remove credential" }));
    await user.click(screen.getByRole("button", { name: "Remove key" }));
    expect(actions.onRemoveCredential).toHaveBeenCalledWith("openai");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(status()).toHaveTextContent("Credential removed.");
  });
});

describe("DeploymentSection bad input", () => {
  it("shows a 1 MB endpoint summary cut short, whole in the title", () => {
    const huge = "https://h/" + "x".repeat(1024 * 1024);
    renderSection(
      providerSettings("azure", {}, [
        { id: "azure", active: true, endpointSummary: huge, model: 5 },
      ]),
    );
    const line = screen.getByTitle(`Active now · ${huge}`);
    expect(line).toHaveClass("truncate");
  });

  it("renders an unknown active provider and ill-typed values without failing", async () => {
    const { user, actions } = renderSection(
      surfaceSettings(
        [
          setting("provider.active", "mystery", { allowedValues: ["mystery", 4] }),
          setting("provider.mystery.model", 5),
          setting("provider.mystery.credential", { stored: true }),
        ],
        [
          { id: "weird", active: true },
          { id: "mystery", active: false, model: {}, configured: 1 },
        ],
      ),
    );
    expect(lane("On-device")).toHaveAttribute("aria-pressed", "true");
    expect(lane("On-device")).toBeDisabled();
    expect(screen.getByText("Configure selection")).toBeInTheDocument();
    await user.type(field("Credential"), "k");
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    expect(actions.onConfigureProvider).toHaveBeenCalledWith({ provider: "mystery", apiKey: "k" });
  });

  it("follows the active provider when it changes", async () => {
    const { rerender } = renderSection(providerSettings("local"));
    await act(async () => rerender(providerSettings("gemini")));
    expect(pill("Gemini")).toHaveAttribute("aria-pressed", "true");
  });
});
