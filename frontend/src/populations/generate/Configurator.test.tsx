import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { saveConfig, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { Configurator } from "./Configurator.tsx";
import { deferred, malformed, refused, resetStore, settle, unreachable } from "./testSupport.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  saveConfig: vi.fn(),
}));

const slider = (name: string) => screen.getByRole("slider", { name });
const nameField = () => screen.getByPlaceholderText("e.g. chronic-care-500");
const saveButton = () => screen.getByRole("button", { name: /^Sav/ });

function renderConfigurator() {
  const onGenerate = vi.fn();
  render(<Configurator online onGenerate={onGenerate} />);
  return onGenerate;
}

beforeEach(() => {
  vi.useFakeTimers();
  resetStore();
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(saveConfig).mockReset();
});

describe("Configurator", () => {
  it("keeps the age minimum at or below the maximum, and shows the sex split", () => {
    renderConfigurator();
    expect(screen.getByText("0 – 100")).toBeVisible();
    fireEvent.change(slider("Age Min"), { target: { value: "110" } });
    expect(screen.getByText("100 – 100")).toBeVisible();
    fireEvent.change(slider("Age Max"), { target: { value: "40" } });
    expect(screen.getByText("100 – 100")).toBeVisible();
    fireEvent.change(slider("Age Min"), { target: { value: "18" } });
    fireEvent.change(slider("Age Max"), { target: { value: "120" } });
    expect(screen.getByText("18 – 120")).toBeVisible();

    fireEvent.change(slider("Sex Ratio"), { target: { value: "30" } });
    expect(screen.getByText("Male 30%")).toBeVisible();
    expect(screen.getByText("Female 70%")).toBeVisible();
    expect(useCorvaneStore.getState().generationConfig).toEqual({ count: 100, format: "sql" });
  });

  it("stores the typed count unchanged and follows a count set elsewhere", () => {
    renderConfigurator();
    const count = screen.getByRole("spinbutton", { name: "Count" });
    for (const [typed, stored] of [
      ["2500.5", 2500.5],
      ["42abc", 42],
      ["2000000", 2000000],
      ["", 0],
    ] as const) {
      fireEvent.change(count, { target: { value: typed } });
      expect(useCorvaneStore.getState().generationConfig.count).toBe(stored);
      expect(count).toHaveValue(typed);
    }
    act(() => useCorvaneStore.getState().updateGenerationConfig({ count: 640 }));
    expect(screen.getByRole("spinbutton", { name: "Count" })).toHaveValue("640");
  });

  it("says the Bridge's bound at the field once the count passes it", () => {
    renderConfigurator();
    const count = screen.getByRole("spinbutton", { name: "Count" });
    fireEvent.change(count, { target: { value: "100000" } });
    expect(screen.queryByRole("status")).toBeNull();
    fireEvent.change(count, { target: { value: "1000000" } });
    expect(screen.getByRole("status")).toHaveTextContent(
      "The Bridge generates at most 100,000 patients at a time.",
    );
  });

  it("offers the Data Profile only when profiles were learned", () => {
    renderConfigurator();
    expect(screen.queryByRole("combobox", { name: "Data Profile" })).toBeNull();
    expect(screen.getByRole("combobox", { name: "Edge Case Profile" })).toHaveTextContent("None");
    const learned = { name: "admissions", tableCount: 1, rowCount: 1, createdAt: "" };
    act(() => resetStore({ profiles: [learned] }));
    expect(screen.getByRole("combobox", { name: "Data Profile" })).toHaveTextContent("Default");
  });
});

describe("Configurator saving", () => {
  it("sends the trimmed name with the shared configuration, then empties the field", async () => {
    resetStore({
      activeSchemaName: null,
      generationConfig: {
        count: 300,
        format: "csv",
        seed: 7,
        geographicFocus: "Utah",
        edgeCaseProfile: "maternal",
        profile: "admissions",
      },
    });
    renderConfigurator();
    expect(saveButton()).toBeDisabled();
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect(saveButton()).toBeDisabled();
    fireEvent.change(nameField(), { target: { value: "  chronic-care-500 " } });

    const answer = deferred<BridgeResult<unknown>>();
    vi.mocked(saveConfig).mockReturnValue(answer.promise);
    fireEvent.click(saveButton());
    expect(saveButton()).toHaveTextContent("Saving…");
    expect(saveButton()).toBeDisabled();
    expect(saveConfig).toHaveBeenCalledWith({
      name: "chronic-care-500",
      schemaRef: "",
      count: 300,
      format: "csv",
      seed: 7,
      geographicFocus: "Utah",
      edgeCaseProfile: "maternal",
      profileRef: "admissions",
    });

    answer.resolve({ success: true });
    await settle();
    expect(screen.getByRole("status")).toHaveTextContent(
      'Saved "chronic-care-500". Reuse it from Saved configs or via CLI.',
    );
    expect(nameField()).toHaveValue("");
    expect(saveButton()).toHaveTextContent("Save config");
  });

  it("sends the active schema's name", async () => {
    resetStore({ activeSchemaName: "omop" });
    renderConfigurator();
    vi.mocked(saveConfig).mockResolvedValue({ success: true });
    fireEvent.change(nameField(), { target: { value: "a" } });
    fireEvent.click(saveButton());
    await settle();
    expect(vi.mocked(saveConfig).mock.calls[0][0]).toMatchObject({ schemaRef: "omop" });
  });

  it.each<[string, BridgeResult<never>, string]>([
    ["the refusal's message", refused("Name taken"), "Name taken"],
    ["the fallback", refused(), "Could not save config."],
    ["the unreachable envelope's message", unreachable, "Cannot reach Corvane API"],
    ["the unreachable text for no JSON", malformed, "Cannot reach Bridge API."],
  ])("an unsuccessful save shows %s and keeps the name", async (_name, answer, text) => {
    renderConfigurator();
    vi.mocked(saveConfig).mockResolvedValue(answer);
    fireEvent.change(nameField(), { target: { value: "dup" } });
    fireEvent.click(saveButton());
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(nameField()).toHaveValue("dup");
  });

  it("calls back on Generate Population", () => {
    const onGenerate = renderConfigurator();
    fireEvent.click(screen.getByRole("button", { name: "Generate Population" }));
    expect(onGenerate).toHaveBeenCalledOnce();
  });
});
