import { act, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import { useCopilotUiStore } from "../copilot/copilotUiStore.ts";
import { useAiStore } from "../store/useAiStore.ts";
import { CopilotHost } from "./CopilotHost.tsx";

const answers = vi.hoisted(() => ({
  byPath: new Map<string, BridgeResult<unknown>>(),
  /** The approval ceiling the effective settings name; none: the settings read fails. */
  ceiling: null as string | null,
  effectiveReads: 0,
  asked: [] as string[],
}));
vi.mock("../transport/requests.ts", async (original) => ({
  ...(await original<typeof import("../transport/requests.ts")>()),
  get: (path: string) => {
    answers.asked.push(path);
    return Promise.resolve(
      answers.byPath.get(path) ?? { success: false, error: { code: "X", message: "no" } },
    );
  },
}));
vi.mock("../../shared/ai/aiSettingsClient.ts", () => {
  const refused = () =>
    Promise.resolve({
      success: false,
      error: { code: "NETWORK_ERROR", message: "Can't reach the Bridge" },
    });
  // Both capabilities admitted: only the AI configuration decides the run posture here.
  const admitted = () =>
    Promise.resolve({
      success: true,
      data: { admitted: true, band: "agent-interactive", reasons: [] },
    });
  const effective = () =>
    ++answers.effectiveReads && answers.ceiling === null
      ? refused()
      : Promise.resolve({
          success: true,
          data: {
            revision: "r",
            settings: [
              { key: "agent.maxAutonomy", value: answers.ceiling, authority: {} },
              { key: "history.retentionDays", value: 30, authority: {} },
              { key: "history.maxThreads", value: 200, authority: {} },
            ],
          },
        });
  return { aiSettingsClient: { getEffective: effective, evaluateTopology: admitted } };
});

const CONFIG = "/api/ai/config?product=Corvane";
const MODELS = "/api/ai/models/status";

// No target is connected, so the guide never calls the population endpoints.
const POPULATION_CLIENT = { dryRun: vi.fn(), seed: vi.fn() };

function host() {
  return render(
    <MemoryRouter initialEntries={["/generate"]}>
      <ChordProvider>
        <CopilotHost onClose={() => {}} populationClient={POPULATION_CLIENT} />
      </ChordProvider>
    </MemoryRouter>,
  );
}

beforeEach(() => {
  answers.byPath.clear();
  answers.ceiling = null;
  answers.effectiveReads = 0;
  answers.asked = [];
  answers.byPath.set(MODELS, {
    success: true,
    data: { ollamaAvailable: true, pulledTags: ["qwen3:4b"] },
  });
  useCopilotUiStore.setState({ seed: null, draft: "" });
});

describe("CopilotHost", () => {
  it("picks up a stored background run and takes a seed's posture and prompt", async () => {
    const resume = vi.spyOn(useAiStore.getState(), "resumeBackgroundRun");
    useAiStore.setState({ resumeBackgroundRun: resume as never });
    useCopilotUiStore.setState({
      seed: { prompt: "Explain this table: patients", mode: "explain" },
    });
    host();
    await act(async () => {});
    expect(resume).toHaveBeenCalledTimes(1);
    expect(useAiStore.getState().getActiveThread().mode).toBe("explain");
    expect(screen.getByRole("textbox", { name: "Message Vantry" })).toHaveValue(
      "Explain this table: patients",
    );
    expect(useCopilotUiStore.getState().seed).toBeNull();
  });

  it.each([
    ["the AI configuration read failed", undefined, true],
    [
      "the configuration allows agent mode",
      {
        success: true,
        data: {
          agentCapability: { capable: true },
          agentMode: { agentModeAvailable: true, toolsAllowed: true },
          activeProvider: "local",
          providers: { local: { model: "qwen3:4b" } },
        },
      },
      false,
    ],
  ])("the run posture when %s", async (_name, config, closed) => {
    if (config) answers.byPath.set(CONFIG, config as BridgeResult<unknown>);
    useAiStore.getState().setMode("run");
    host();
    await act(async () => {});
    expect(screen.queryByRole("heading", { name: "Run isn’t available here" }) !== null).toBe(
      closed,
    );
  });
});

describe("CopilotHost and the settings page", () => {
  const approval = (label: string) =>
    screen.queryByRole("link", { name: `Approval policy: ${label}. Open AI settings.` });

  it("follows an approval ceiling changed on the settings page while it is open", async () => {
    answers.byPath.set(CONFIG, {
      success: true,
      data: { agentMode: { agentModeAvailable: true, toolsAllowed: true } },
    });
    answers.ceiling = "read-only";
    host();
    await act(async () => {});
    expect(approval("Read-only tools")).not.toBeNull();
    // The preflight's read and the history policy's; the host's own policy asks nothing more.
    expect(answers.effectiveReads).toBe(2);

    // The settings page saved another ceiling and hands the store the policy it read back.
    answers.ceiling = "approved-writes";
    await act(async () =>
      useAiStore.getState().setHistoryPolicy({ retentionDays: 30, maxThreads: 200 }),
    );
    expect(approval("Approved changes")).not.toBeNull();
    expect(approval("Read-only tools")).toBeNull();
    expect(answers.effectiveReads).toBe(3);
    // The AI set-up, whose agent mode follows the ceiling, is read again too.
    expect(answers.asked.filter((path) => path === CONFIG)).toHaveLength(2);
  });
});

describe("CopilotHost with junk answers", () => {
  const PLAYBOOKS = "/api/ai/playbooks?product=corvane";
  const steps = Array.from({ length: 500 }, (_, i) => ({ id: `s${i}`, title: `Step ${i}` }));

  it("shows what it can read: a 500-step playbook opens, junk entries are skipped", async () => {
    answers.byPath.set(CONFIG, { success: true, data: { agentCapability: "yes", providers: 3 } });
    answers.byPath.set(MODELS, { success: true, data: [] });
    answers.byPath.set(PLAYBOOKS, {
      success: true,
      data: {
        playbooks: [
          null,
          { id: "half", title: "Half", steps: [] },
          { id: "long", title: "Long", steps, supportedExecutionBands: ["C0"], editablePlan: {} },
          { id: "big", title: "Big", steps, supportedExecutionBands: ["C0", 9], editablePlan: [] },
        ],
      },
    });
    useAiStore.getState().setMode("guide");
    host();
    await act(async () => {});
    expect(screen.queryByRole("button", { name: /Half|Long/ })).toBeNull();
    act(() => screen.getByRole("button", { name: /Big/ }).click());
    expect(document.querySelectorAll("[data-step-id]")).toHaveLength(500);
  });
});
