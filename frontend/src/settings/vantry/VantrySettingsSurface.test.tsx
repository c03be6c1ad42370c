import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import type { AISettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings, SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { fakeBridge } from "../../shared/ai/testSupport.ts";
import { useAISettings } from "../ai/useAISettings.ts";
import { hostedEntries, setting, surfaceSettings } from "./surfaceFixtures.ts";
import type { VantrySettingsSurfaceProps } from "./types.ts";
import { VantrySettingsSurface } from "./VantrySettingsSurface.tsx";

// jsdom lacks what the list box uses to position and scroll itself.
beforeAll(() => {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

const done: SettingsOutcome = { success: true, message: "Done." };
const LOCAL = [setting("provider.active", "local"), setting("provider.local.model", null)];
const settingsOf = (revision: string) =>
  surfaceSettings(LOCAL, [{ id: "local", active: true, configured: true }], revision);

function surfaceProps(overrides: Partial<VantrySettingsSurfaceProps> = {}) {
  const action = () => vi.fn(async (..._args: unknown[]) => done);
  return {
    settings: settingsOf("rev-1"),
    loading: false,
    error: null,
    onRefresh: vi.fn(async () => {}),
    onConfigureProvider: action(),
    onRemoveCredential: action(),
    onTestConnection: action(),
    onTestCapability: action(),
    onRevealTarget: action(),
    onSetAutonomy: action(),
    onSetCapabilityOverride: action(),
    onSetOperations: action(),
    onStopAllRuns: action(),
    onExportSupportBundle: action(),
    ...overrides,
  } satisfies VantrySettingsSurfaceProps;
}

const wrap = (children: ReactNode) => (
  <MemoryRouter>
    <ChordProvider>{children}</ChordProvider>
  </MemoryRouter>
);

function renderSurface(overrides: Partial<VantrySettingsSurfaceProps> = {}) {
  const props = surfaceProps(overrides);
  render(wrap(<VantrySettingsSurface {...props} />));
  return { props, user: userEvent.setup() };
}

const links = () =>
  within(screen.getByRole("navigation", { name: "Vantry settings sections" }))
    .getAllByRole("link")
    .map((link) => link.textContent);

describe("VantrySettingsSurface bodies", () => {
  it.each([
    ["loading without settings", { settings: null, loading: true }, "bars"],
    ["failed without settings", { settings: null, error: "Can't reach the Bridge" }, "alert"],
    ["loaded without settings", { settings: null }, "alert"],
    ["reloading", { loading: true }, "sections"],
    ["after a failed reload", { error: "Can't reach the Bridge" }, "sections"],
  ] as const)("%s shows the %s", (_name, state, shown) => {
    renderSurface(state);
    expect(screen.queryAllByRole("status", { name: "Loading Vantry settings" })).toHaveLength(
      shown === "bars" ? 3 : 0,
    );
    expect(screen.queryByRole("alert") !== null).toBe(shown === "alert");
    expect(screen.queryByRole("region", { name: "AI deployment" }) !== null).toBe(
      shown === "sections",
    );
    expect(screen.getByRole("button", { name: "Refresh" })).toHaveProperty(
      "disabled",
      "loading" in state,
    );
  });

  it("retries from the alert", async () => {
    const { props, user } = renderSurface({ settings: null, error: "Can't reach the Bridge" });
    const alert = screen.getByRole("alert");
    expect(alert).toHaveTextContent("Vantry settings are unavailable");
    expect(alert).toHaveTextContent("Can't reach the Bridge");
    await user.click(within(alert).getByRole("button", { name: "Try again" }));
    expect(props.onRefresh).toHaveBeenCalledTimes(1);
  });

  it("links the hosted and organisation sections only when they are shown", () => {
    renderSurface({ settings: surfaceSettings([...LOCAL, ...hostedEntries()]) });
    expect(links()).toEqual(["Provider", "Hosted", "Approval", "Operations", "Governance"]);
    expect(document.getElementById("vantry-hosted-inference")).not.toBeNull();
  });

  it("shows the organisation content in its own section and no hosted section without one", () => {
    renderSurface({ organizationControls: <p>Fleet rules</p> });
    expect(links()).toEqual(["Provider", "Approval", "Operations", "Organization", "Governance"]);
    expect(document.getElementById("vantry-organization")).toHaveTextContent("Fleet rules");
    expect(document.getElementById("vantry-hosted-inference")).toBeNull();
  });
});

describe("VantrySettingsSurface way back", () => {
  it.each([
    ["a link", { returnToVantryHref: "/assistant", onReturnToVantry: vi.fn() }, "link"],
    ["a button", { onReturnToVantry: vi.fn() }, "button"],
  ] as const)("is %s when given", (_name, props, role) => {
    renderSurface(props);
    expect(screen.getByRole(role, { name: "Return to Vantry" })).toBeInTheDocument();
    expect(screen.getByText("Press Esc to return to Vantry.")).toBeInTheDocument();
  });

  it("is a badge without a way back, and Escape then does nothing", () => {
    renderSurface({ hostName: "Corvane" });
    expect(screen.queryByRole("button", { name: "Return to Vantry" })).toBeNull();
    expect(screen.queryByText("Press Esc to return to Vantry.")).toBeNull();
    expect(screen.getByText("Corvane")).toBeInTheDocument();
    expect(() => fireEvent.keyDown(document.body, { key: "Escape" })).not.toThrow();
  });

  it("returns on Escape outside text fields when nothing else took the press", async () => {
    const onReturnToVantry = vi.fn();
    const { user } = renderSurface({
      onReturnToVantry,
      settings: surfaceSettings([
        setting("provider.active", "openai"),
        setting("provider.openai.credential", "absent"),
      ]),
    });
    const claim = (event: KeyboardEvent) => event.preventDefault();
    document.body.addEventListener("keydown", claim);
    fireEvent.keyDown(document.body, { key: "Escape" });
    document.body.removeEventListener("keydown", claim);
    expect(onReturnToVantry).not.toHaveBeenCalled();

    await user.click(screen.getByLabelText("Credential"));
    await user.keyboard("{Escape}");
    expect(onReturnToVantry).not.toHaveBeenCalled();

    const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    screen.getByRole("link", { name: "Provider" }).dispatchEvent(event);
    expect(onReturnToVantry).toHaveBeenCalledTimes(1);
    expect(event.defaultPrevented).toBe(true);
  });

  it("returns on Escape from a radio, a switch or a pick list, which take no typing", async () => {
    const onReturnToVantry = vi.fn();
    const { user } = renderSurface({
      onReturnToVantry,
      settings: surfaceSettings(
        [
          setting("provider.active", "openai-compatible"),
          setting("provider.openai-compatible.endpoint", null),
          setting("agent.maxAutonomy", "advisory", { allowedValues: ["advisory", "read-only"] }),
          setting("agent.capabilityOverride", false),
          setting("agent.run.maxSteps", 5),
        ],
        [{ id: "openai-compatible", active: true, configured: false }],
      ),
    });
    const controls = [
      screen.getByRole("radio", { name: "Inside your network" }),
      screen.getByRole("radio", { name: /^Advisory/ }),
      screen.getByRole("switch", { name: "Allow override" }),
      screen.getByRole("combobox", { name: "Maximum steps" }),
    ];
    for (const [index, control] of controls.entries()) {
      control.focus();
      expect(control).toHaveFocus();
      await user.keyboard("{Escape}");
      expect(onReturnToVantry).toHaveBeenCalledTimes(index + 1);
    }
  });
});

describe("VantrySettingsSurface reloads", () => {
  it("hands a successful change's outcome on only once the reload is done", async () => {
    let finish = () => {};
    const onRefresh = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { user } = renderSurface({ onRefresh });
    await user.click(screen.getByRole("button", { name: "Use on-device" }));
    expect(onRefresh).toHaveBeenCalledTimes(1);
    const deployment = screen.getByRole("region", { name: "AI deployment" });
    expect(within(deployment).getByRole("status")).toHaveTextContent("");
    finish();
    await waitFor(() => expect(within(deployment).getByRole("status")).toHaveTextContent("Done."));
  });

  it.each([
    [
      "a failed change",
      { onConfigureProvider: vi.fn(async () => ({ success: false, message: "No." })) },
    ],
    [
      "a change that throws",
      { onConfigureProvider: vi.fn(async () => Promise.reject(new Error())) },
    ],
  ])("does not reload after %s", async (_name, overrides) => {
    const { props, user } = renderSurface(overrides);
    await user.click(screen.getByRole("button", { name: "Use on-device" }));
    await waitFor(() => expect(screen.getAllByRole("status")[0]).not.toHaveTextContent(""));
    expect(props.onRefresh).not.toHaveBeenCalled();
  });
});

/** The surface over the settings hook and a fake Bridge. */
function BridgeSurface({ client, saveHosted }: { client: AISettingsClient; saveHosted: boolean }) {
  const ai = useAISettings(client);
  return (
    <VantrySettingsSurface
      settings={ai.settings}
      loading={ai.loading}
      error={ai.error}
      onRefresh={ai.refresh}
      onConfigureProvider={ai.configureProvider}
      onRemoveCredential={ai.removeCredential}
      onTestConnection={ai.testConnection}
      onTestCapability={ai.testCapability}
      onRevealTarget={ai.revealTarget}
      onSetAutonomy={ai.setAutonomy}
      onSetCapabilityOverride={ai.setCapabilityOverride}
      onSetOperations={ai.setOperations}
      onConfigureHostedInference={saveHosted ? ai.configureHostedInference : undefined}
      onStopAllRuns={ai.stopAllRuns}
      onExportSupportBundle={async () => (await ai.exportSupportBundle()).result}
    />
  );
}

describe("VantrySettingsSurface over the settings hook", () => {
  const load = (settings: EffectiveSettings) => ({ body: { success: true, data: settings } });
  const conflict = {
    body: {
      success: false,
      error: { code: "SETTINGS_REVISION_CONFLICT", message: "Changed elsewhere." },
    },
  };

  it("reloads after a save but not after a connection test", async () => {
    const { client, sent } = fakeBridge(
      load(settingsOf("rev-1")),
      { body: { success: true } },
      { body: { success: true } },
      load(settingsOf("rev-2")),
    );
    render(wrap(<BridgeSurface client={client} saveHosted={false} />));
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Test connection" }));
    await screen.findByText("Connection is ready.");
    expect(sent.map((request) => request.method)).toEqual(["GET", "POST"]);
    await user.click(screen.getByRole("button", { name: "Use on-device" }));
    await screen.findByText("Provider updated.");
    expect(sent.map((request) => `${request.method} ${new URL(request.url).pathname}`)).toEqual([
      "GET /api/ai/settings/effective",
      "POST /api/ai/config/providers/local/test-connection",
      "PUT /api/ai/config",
      "GET /api/ai/settings/effective",
    ]);
    expect(sent[2].body).toEqual({ provider: "local", expectedRevision: "rev-1" });
  });

  it("keeps the typed key, model, endpoint and location through a conflict's reload", async () => {
    const compatible = (revision: string) =>
      surfaceSettings(
        [
          setting("provider.active", "local"),
          setting("provider.openai-compatible.model", null),
          setting("provider.openai-compatible.credential", "absent"),
          setting("provider.openai-compatible.endpoint", null),
        ],
        [{ id: "openai-compatible", active: false, configured: false }],
        revision,
      );
    const { client, sent } = fakeBridge(
      load(compatible("rev-1")),
      conflict,
      load(compatible("rev-2")),
      { body: { success: true } },
      load(compatible("rev-3")),
    );
    render(wrap(<BridgeSurface client={client} saveHosted={false} />));
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: /^Network/ }));
    const typed = {
      Endpoint: "https://gpu.internal.example:8443/v1",
      Model: "llama-typed",
      Credential: "sk-typed-before-the-conflict",
    };
    for (const [label, text] of Object.entries(typed)) {
      await user.type(screen.getByLabelText(label), text);
    }
    await user.click(screen.getByRole("radio", { name: "Cloud-hosted" }));
    expect(screen.getByLabelText("Endpoint")).toHaveValue(typed.Endpoint);
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    await screen.findByText("Changed elsewhere.");
    expect(sent).toHaveLength(3);
    for (const [label, text] of Object.entries(typed)) {
      expect(screen.getByLabelText(label), label).toHaveValue(text);
    }
    expect(screen.getByRole("radio", { name: "Cloud-hosted" })).toBeChecked();

    // Made again, the same change carries the new revision and every typed value.
    await user.click(screen.getByRole("button", { name: "Configure & use" }));
    await screen.findByText("Provider updated.");
    expect(sent[3].body).toEqual({
      provider: "openai-compatible",
      apiKey: typed.Credential,
      model: typed.Model,
      endpoint: typed.Endpoint,
      locus: "cloud",
      expectedRevision: "rev-2",
    });
    // A save that went through clears the secret and the endpoint.
    expect(screen.getByLabelText("Credential")).toHaveValue("");
    expect(screen.getByLabelText("Endpoint")).toHaveValue("");
  });

  it.each([
    {
      section: "operations",
      choose: async (user: ReturnType<typeof userEvent.setup>) => {
        await user.click(screen.getByRole("combobox", { name: "Maximum steps" }));
        await user.click(screen.getByRole("option", { name: "10 turns" }));
      },
      shown: () =>
        expect(screen.getByRole("combobox", { name: "Maximum steps" })).toHaveTextContent(
          "10 turns",
        ),
      save: "Save operations",
      saved: "Operations policy updated.",
      sent: { maxSteps: 10, maxWallClockSeconds: 600 },
    },
    {
      section: "hosted inference",
      choose: async (user: ReturnType<typeof userEvent.setup>) => {
        await user.clear(screen.getByLabelText("Hosted model key"));
        await user.type(screen.getByLabelText("Hosted model key"), "vantry-small");
        await user.clear(screen.getByLabelText("Opaque workspace scope"));
        await user.type(screen.getByLabelText("Opaque workspace scope"), "workspace:beta");
      },
      shown: () => {
        expect(screen.getByLabelText("Hosted model key")).toHaveValue("vantry-small");
        expect(screen.getByLabelText("Opaque workspace scope")).toHaveValue("workspace:beta");
      },
      save: "Save hosted settings",
      saved: "Hosted inference settings updated.",
      sent: { model: "vantry-small", workspaceId: "workspace:beta" },
    },
  ])("keeps the $section choices through a conflict, and the retry sends them", async (row) => {
    const entries = [
      ...LOCAL,
      ...hostedEntries(),
      setting("agent.run.maxSteps", 5),
      setting("agent.run.maxWallClockSeconds", 600),
    ];
    const at = (revision: string) => surfaceSettings(entries, [], revision);
    const { client, sent } = fakeBridge(
      load(at("rev-1")),
      conflict,
      load(at("rev-2")),
      load(at("rev-3")),
      load(at("rev-3")),
    );
    render(wrap(<BridgeSurface client={client} saveHosted />));
    const user = userEvent.setup();
    await screen.findByRole("button", { name: row.save });
    await row.choose(user);
    await user.click(screen.getByRole("button", { name: row.save }));
    await screen.findByText("Changed elsewhere.");
    expect(sent).toHaveLength(3);
    row.shown();

    await user.click(screen.getByRole("button", { name: row.save }));
    await screen.findByText(row.saved);
    expect(sent[3].body).toEqual(
      expect.objectContaining({ ...row.sent, expectedRevision: "rev-2" }),
    );
  });

  it("shows a hosted save's outcome after the reload it causes", async () => {
    const first = surfaceSettings([...LOCAL, ...hostedEntries()], [], "rev-1");
    const second = surfaceSettings([...LOCAL, ...hostedEntries()], [], "rev-2");
    const { client, sent } = fakeBridge(load(first), load(second), load(second));
    render(wrap(<BridgeSurface client={client} saveHosted />));
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Save hosted settings" }));
    await waitFor(() => expect(sent).toHaveLength(3));
    const hosted = screen.getByRole("region", { name: "Aldrem-hosted inference" });
    await waitFor(() =>
      expect(within(hosted).getByRole("status")).toHaveTextContent(
        "Hosted inference settings updated.",
      ),
    );
  });
});
