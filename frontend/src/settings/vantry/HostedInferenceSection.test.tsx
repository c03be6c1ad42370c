import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { EffectiveSettings, SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { HostedInferenceSection } from "./HostedInferenceSection.tsx";
import { hostedEntries, setting, surfaceSettings } from "./surfaceFixtures.ts";

const READ_ONLY = "Read-only in this environment.";
const saved: SettingsOutcome = { success: true, message: "Hosted inference settings updated." };

function renderHosted(
  settings: EffectiveSettings,
  onSave?: (hosted: unknown) => Promise<SettingsOutcome>,
) {
  const view = render(
    <HostedInferenceSection settings={settings} onConfigureHostedInference={onSave} />,
  );
  const rerender = (next: EffectiveSettings) =>
    view.rerender(<HostedInferenceSection settings={next} onConfigureHostedInference={onSave} />);
  return { rerender, user: userEvent.setup() };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const save = () => screen.getByRole("button", { name: "Save hosted settings" });
const without = (key: string) =>
  hostedEntries().filter((entry) => entry.key !== `hostedInference.${key}`);

describe("HostedInferenceSection", () => {
  it("reads the fallbacks of missing and ill-typed values", () => {
    renderHosted(
      surfaceSettings([
        setting("hostedInference.environment", 12),
        setting("hostedInference.monthlyAllowanceCredits", "many"),
      ]),
    );
    expect(screen.getByText("Unknown")).toBeInTheDocument();
    expect(screen.getByText("disabled")).toBeInTheDocument();
    expect(
      screen.getByText("Hosted inference is unavailable in this environment."),
    ).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Save hosted settings" })).toBeNull();
  });

  it("shows the activation state with spaces and the allowance", () => {
    renderHosted(
      surfaceSettings(hostedEntries()),
      vi.fn(async () => saved),
    );
    expect(screen.getByText("pilot enabled")).toBeInTheDocument();
    expect(screen.getByText("300 credits")).toBeInTheDocument();
    expect(screen.getByText("aldrem-hosted")).toBeInTheDocument();
  });

  it.each([
    ["without a save action", hostedEntries(), false],
    ["when not enabled", [...without("enabled"), setting("hostedInference.enabled", "yes")], true],
    ["when a setting is not writable", hostedEntries({ writable: false }), true],
  ])("is read-only %s", (_name, entries, withSave) => {
    renderHosted(surfaceSettings(entries), withSave ? vi.fn(async () => saved) : undefined);
    expect(screen.getByText(READ_ONLY)).toBeInTheDocument();
    expect(field("Hosted model key")).toBeDisabled();
    expect(field("Opaque workspace scope")).toBeDisabled();
    expect(screen.getByRole("checkbox")).toBeDisabled();
    expect(save()).toBeDisabled();
  });

  it("shows no form while one of its settings is missing", () => {
    renderHosted(
      surfaceSettings(without("provider")),
      vi.fn(async () => saved),
    );
    expect(screen.queryByLabelText("Hosted model key")).toBeNull();
  });

  it("saves the three values when editable, and not while one breaks its pattern", async () => {
    const onSave = vi.fn(async () => saved);
    const { user } = renderHosted(surfaceSettings(hostedEntries()), onSave);
    expect(screen.queryByText(READ_ONLY)).toBeNull();
    await user.clear(field("Hosted model key"));
    await user.type(field("Hosted model key"), "Bad Key");
    await user.click(save());
    expect(onSave).not.toHaveBeenCalled();
    await user.clear(field("Hosted model key"));
    await user.type(field("Hosted model key"), "vantry-small");
    await user.click(screen.getByRole("checkbox"));
    await user.click(save());
    expect(onSave).toHaveBeenCalledWith({
      model: "vantry-small",
      workspaceId: "workspace:alpha",
      workspaceAdminAuthorized: true,
    });
    expect(screen.getByRole("status")).toHaveTextContent("Hosted inference settings updated.");
  });

  it("keeps typed values through a failure and the reload after it, clearing the outcome", async () => {
    const onSave = vi.fn(async () => ({ success: false, message: "Refused." }));
    const { user, rerender } = renderHosted(surfaceSettings(hostedEntries()), onSave);
    await user.clear(field("Hosted model key"));
    await user.type(field("Hosted model key"), "vantry-small");
    await user.clear(field("Opaque workspace scope"));
    await user.type(field("Opaque workspace scope"), "workspace:beta");
    await user.click(save());
    expect(screen.getByRole("status")).toHaveTextContent("Refused.");
    rerender(surfaceSettings(hostedEntries(), [], "rev-2"));
    expect(field("Hosted model key")).toHaveValue("vantry-small");
    expect(field("Opaque workspace scope")).toHaveValue("workspace:beta");
    expect(screen.getByRole("status")).toHaveTextContent("");
    expect(screen.queryByText(/Changed elsewhere meanwhile/)).toBeNull();
  });

  it("names the stored values changed meanwhile, and takes those not typed over", async () => {
    const { user, rerender } = renderHosted(
      surfaceSettings(hostedEntries()),
      vi.fn(async () => saved),
    );
    await user.clear(field("Hosted model key"));
    await user.type(field("Hosted model key"), "vantry-small");
    const changed = hostedEntries().map((entry) =>
      entry.key === "hostedInference.workspaceId"
        ? { ...entry, value: "" }
        : entry.key === "hostedInference.workspaceAdminAuthorized"
          ? { ...entry, value: true }
          : entry,
    );
    rerender(surfaceSettings(changed, [], "rev-2"));
    expect(field("Hosted model key")).toHaveValue("vantry-small");
    expect(field("Opaque workspace scope")).toHaveValue("");
    expect(screen.getByRole("checkbox")).toBeChecked();
    expect(
      screen.getByText(
        "Changed elsewhere meanwhile: Opaque workspace scope is now empty; Workspace " +
          "administrator authorization is now given. Your unsaved choices are kept.",
      ),
    ).toBeInTheDocument();
  });

  it("takes every reloaded value when nothing was typed", () => {
    const { rerender } = renderHosted(
      surfaceSettings(hostedEntries()),
      vi.fn(async () => saved),
    );
    const changed = hostedEntries().map((entry) =>
      entry.key === "hostedInference.model" ? { ...entry, value: "vantry-xl" } : entry,
    );
    rerender(surfaceSettings(changed, [], "rev-2"));
    expect(field("Hosted model key")).toHaveValue("vantry-xl");
    expect(screen.queryByText(/Changed elsewhere meanwhile/)).toBeNull();
  });
});
