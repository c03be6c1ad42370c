import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { hostedEntries, surfaceSettings } from "./surfaceFixtures.ts";
import { VantrySettingsSurface } from "./VantrySettingsSurface.tsx";

// Each section hands its props here, so a test can call the actions the surface gives it.
const { given, capture } = vi.hoisted(() => {
  const given = { props: {} as Record<string, unknown> };
  const capture = (props: Record<string, unknown>) => {
    Object.assign(given.props, props);
    return null;
  };
  return { given, capture };
});
vi.mock("./DeploymentSection.tsx", () => ({ DeploymentSection: capture }));
vi.mock("./HostedInferenceSection.tsx", () => ({ HostedInferenceSection: capture }));
vi.mock("./AutonomySettingsSection.tsx", () => ({ AutonomySettingsSection: capture }));
vi.mock("./OperationsHistorySection.tsx", () => ({ OperationsHistorySection: capture }));
vi.mock("./GovernanceSummary.tsx", () => ({ GovernanceSummary: capture }));

const ACTIONS = {
  onConfigureProvider: true,
  onRemoveCredential: true,
  onTestCapability: true,
  onConfigureHostedInference: true,
  onSetAutonomy: true,
  onSetCapabilityOverride: true,
  onSetOperations: true,
  onTestConnection: false,
  onRevealTarget: false,
  onStopAllRuns: false,
  onExportSupportBundle: false,
};

function surfaceWith(answer: SettingsOutcome) {
  const onRefresh = vi.fn(async () => {});
  const actions = Object.fromEntries(
    Object.keys(ACTIONS).map((name) => [name, vi.fn(async () => answer)]),
  ) as unknown as Record<keyof typeof ACTIONS, () => Promise<SettingsOutcome>>;
  render(
    <MemoryRouter>
      <VantrySettingsSurface
        settings={surfaceSettings(hostedEntries())}
        loading={false}
        error={null}
        onRefresh={onRefresh}
        {...actions}
      />
    </MemoryRouter>,
  );
  return onRefresh;
}

describe("VantrySettingsSurface actions", () => {
  it.each(Object.entries(ACTIONS))("%s reloads after a success: %s", async (name, reloads) => {
    const onRefresh = surfaceWith({ success: true, message: "Done." });
    const action = given.props[name] as () => Promise<SettingsOutcome>;
    await expect(action()).resolves.toEqual({ success: true, message: "Done." });
    expect(onRefresh).toHaveBeenCalledTimes(reloads ? 1 : 0);
  });

  it.each(Object.keys(ACTIONS))("%s does not reload after a failure", async (name) => {
    const onRefresh = surfaceWith({ success: false, message: "No." });
    await (given.props[name] as () => Promise<SettingsOutcome>)();
    expect(onRefresh).not.toHaveBeenCalled();
  });
});
