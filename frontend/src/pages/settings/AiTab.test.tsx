import { render, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAiStore } from "../../assistant/store/useAiStore.ts";
import { downloadJsonArtifact } from "../../host/downloadJson.ts";
import type { EffectiveSettings, SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import { effectiveSettings, fakeBridge } from "../../shared/ai/testSupport.ts";
import type { VantrySettingsSurfaceProps } from "../../settings/vantry/types.ts";
import { AiTab, conversationCount } from "./AiTab.tsx";

const surface = vi.hoisted(() => ({ props: null as VantrySettingsSurfaceProps | null }));
vi.mock("../../settings/vantry/VantrySettingsSurface.tsx", () => ({
  VantrySettingsSurface: (props: VantrySettingsSurfaceProps) => {
    surface.props = props;
    return null;
  },
}));
vi.mock("../../host/downloadJson.ts", () => ({ downloadJsonArtifact: vi.fn() }));
const download = vi.mocked(downloadJsonArtifact);

const BACKGROUND_KEY = "aldrem-corvane-ai-background-run";
const SAVE_FAILED = { ok: false as const, message: "Could not save x.json: disk full" };
const initialStore = useAiStore.getState();

/** Effective settings whose history policy keeps `retentionDays` days and 50 conversations. */
function withHistory(retentionDays: unknown): EffectiveSettings {
  const settings = effectiveSettings("r1");
  const [model] = settings.settings;
  const entry = (key: string, value: unknown): SettingEntry => ({ ...model, key, value });
  settings.settings.push(
    entry("history.retentionDays", retentionDays),
    entry("history.maxThreads", 50),
  );
  return settings;
}

/** Gives the thread one message, as a sent question leaves it. */
function withMessage(threadId: string) {
  useAiStore.setState((state) => {
    const thread = state.threads[threadId];
    const message = { id: `m-${threadId}`, role: "user" as const, content: "Hi", timestamp: "" };
    return { threads: { ...state.threads, [threadId]: { ...thread, messages: [message] } } };
  });
}

async function renderTab(
  options: { settings?: unknown; bundle?: unknown; returnTo?: string | null } = {},
) {
  const { client, sent } = fakeBridge(
    { body: { success: true, data: options.settings ?? withHistory(7) } },
    { body: options.bundle ?? { success: true, data: { redacted: true } } },
  );
  render(
    <MemoryRouter>
      <AiTab client={client} returnTo={options.returnTo ?? null} />
    </MemoryRouter>,
  );
  await waitFor(() => expect(surface.props?.loading).toBe(false));
  return { props: surface.props!, sent };
}

beforeEach(() => {
  surface.props = null;
  download.mockReset();
});

afterEach(() => {
  localStorage.removeItem(BACKGROUND_KEY);
  vi.restoreAllMocks();
  useAiStore.setState(initialStore, true);
});

describe("the AI tab", () => {
  it("hands the loaded settings, the host name and the hosted-inference save to the surface", async () => {
    const { props } = await renderTab({ returnTo: "/seed" });
    expect(props.settings?.revision).toBe("r1");
    expect(props.error).toBeNull();
    expect(props.hostName).toBe("Corvane");
    expect(props.returnToVantryHref).toBe("/seed");
    expect(props.onConfigureHostedInference).toEqual(expect.any(Function));
    // A fresh store holds one empty thread: no conversation yet.
    expect(props.history).toMatchObject({ scopeName: "Corvane", threadCount: 0 });
  });

  it.each([
    [7, { retentionDays: 7, maxThreads: 50 }],
    [14, initialStore.historyPolicy],
  ])("with a stored retention of %j days gives the store %j", async (days, policy) => {
    const apply = vi.spyOn(useAiStore.getState(), "setHistoryPolicy");
    await renderTab({ settings: withHistory(days) });
    expect(useAiStore.getState().historyPolicy).toEqual(policy);
    expect(apply).toHaveBeenCalledTimes(days === 7 ? 1 : 0);
  });

  it("shows the surface's error body when the Bridge is away, throwing nothing", async () => {
    const { props } = await renderTab({ settings: "not an envelope" });
    expect(props.settings).toBeNull();
    expect(props.error).toEqual(expect.any(String));
  });
});

describe("the AI tab's history handlers", () => {
  it("counts the threads that hold a message, and none once cleared", async () => {
    const store = useAiStore.getState();
    const talked = store.createThread();
    store.createThread();
    withMessage(talked);
    withMessage(store.createThread());
    const { props } = await renderTab();
    expect(Object.keys(useAiStore.getState().threads)).toHaveLength(4);
    expect(props.history?.threadCount).toBe(2);
    expect(await props.history!.onClear()).toEqual({
      success: true,
      message: "Corvane conversation history cleared on this device.",
    });
    await waitFor(() => expect(surface.props?.history?.threadCount).toBe(0));
    expect(Object.keys(useAiStore.getState().threads)).toHaveLength(1);
  });

  it.each([
    [{}, 0],
    [{ a: { messages: [] } }, 0],
    [{ a: { messages: [{}] }, b: { messages: [] }, c: { messages: [{}, {}] } }, 2],
  ])("conversationCount of %j is %i", (threads, count) => {
    expect(conversationCount(threads)).toBe(count);
  });

  it("refuses to clear while a background run is stored, keeping the threads", async () => {
    const [threadId] = Object.keys(useAiStore.getState().threads);
    localStorage.setItem(BACKGROUND_KEY, JSON.stringify({ runId: "r", threadId, messageId: "m" }));
    const { props } = await renderTab();
    const threads = useAiStore.getState().threads;
    expect(await props.history!.onClear()).toEqual({
      success: false,
      message: "Wait for the background run to finish, or stop all runs, before clearing history.",
    });
    expect(useAiStore.getState().threads).toBe(threads);
    expect(Object.keys(threads)).toEqual([threadId]);
  });

  it.each([
    [{ ok: true as const }, { success: true, message: "Corvane conversation history exported." }],
    [SAVE_FAILED, { success: false, message: SAVE_FAILED.message }],
  ])("exports the history; a save answering %j answers %j", async (saved, outcome) => {
    download.mockResolvedValue(saved);
    const { props } = await renderTab();
    expect(await props.history!.onExport()).toEqual(outcome);
    expect(download).toHaveBeenCalledWith(
      "aldrem-corvane-vantry-history.json",
      expect.objectContaining({ product: "Corvane", scope: "device-product" }),
    );
  });
});

describe("the AI tab's support bundle", () => {
  it.each([
    [
      "saved",
      { ok: true as const },
      { success: true, message: "Redacted support bundle prepared." },
    ],
    ["the save failed", SAVE_FAILED, { success: false, message: SAVE_FAILED.message }],
  ])("when %s answers its outcome", async (_case, saved, outcome) => {
    download.mockResolvedValue(saved);
    const { props, sent } = await renderTab();
    expect(await props.onExportSupportBundle()).toEqual(outcome);
    expect(sent[1]).toMatchObject({
      method: "POST",
      url: expect.stringMatching(/support-bundle$/),
    });
    expect(download).toHaveBeenCalledWith("aldrem-vantry-support.json", { redacted: true });
  });

  it("saves nothing when the Bridge prepared no bundle", async () => {
    const { props } = await renderTab({
      bundle: { success: false, error: { code: "E", message: "Bundle refused." } },
    });
    expect(await props.onExportSupportBundle()).toEqual({
      success: false,
      message: "Bundle refused.",
    });
    expect(download).not.toHaveBeenCalled();
  });
});
