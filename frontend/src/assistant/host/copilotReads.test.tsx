import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import {
  AI_CONFIG_PATH,
  MODELS_STATUS_PATH,
  PLAYBOOKS_PATH,
  readCatalog,
  readModelsAvailable,
  readSetup,
  useCopilotReads,
} from "./copilotReads.ts";

const LISTS = { steps: [], supportedExecutionBands: [], editablePlan: [] };
const ok = (data: unknown): BridgeResult<unknown> => ({ success: true, data });
const failed: BridgeResult<unknown> = {
  success: false,
  error: { code: "NETWORK_ERROR", message: "Can't reach the Bridge" },
};

describe("the copilot's reads", () => {
  it("takes the capability, the mode and the active provider's model from the set-up", () => {
    const setup = readSetup(
      ok({
        agentCapability: { capable: false, degraded: true, reason: "small", probeRequired: 1 },
        agentMode: {
          agentModeAvailable: true,
          approvalLabel: "Read-only tools",
          toolsAllowed: true,
        },
        activeProvider: "local",
        providers: { local: { model: "qwen3:4b" }, openai: { model: "other" } },
      }),
    );
    expect(setup).toEqual({
      agentCapability: { capable: false, degraded: true, reason: "small" },
      agentMode: { agentModeAvailable: true, approvalLabel: "Read-only tools", toolsAllowed: true },
      model: "qwen3:4b",
    });
    expect(readSetup(failed)).toEqual({});
    expect(readSetup(ok({ activeProvider: "gone", providers: {} }))).toEqual({});
  });

  it.each([
    ["a failure", failed, { state: "failed" }],
    ["no list", ok({}), { state: "ready", playbooks: [] }],
    [
      "a list with junk",
      ok({ playbooks: [{ id: "p", ...LISTS }, { id: "half", steps: [] }, 3, null] }),
      { state: "ready", playbooks: [{ id: "p", title: "", summary: "", ...LISTS }] },
    ],
  ])("reads the catalogue after %s", (_name, answer, catalog) => {
    expect(readCatalog(answer)).toEqual(catalog);
  });

  it.each([
    [ok({ ollamaAvailable: true, pulledTags: ["qwen3:4b"] }), true],
    [ok({ ollamaAvailable: true, pulledTags: [] }), false],
    [ok({ ollamaAvailable: false, pulledTags: ["qwen3:4b"] }), false],
    [failed, false],
  ])("a model is usable after %j: %s", (answer, usable) => {
    expect(readModelsAvailable(answer)).toBe(usable);
  });

  it("asks the three paths once and drops answers that come after unmount", async () => {
    const asked: string[] = [];
    const pending: ((answer: BridgeResult<unknown>) => void)[] = [];
    const read = (path: string) => {
      asked.push(path);
      return new Promise<BridgeResult<unknown>>((resolve) => pending.push(resolve));
    };
    const { result, unmount } = renderHook(() => useCopilotReads(read));
    expect(asked).toEqual([AI_CONFIG_PATH, PLAYBOOKS_PATH, MODELS_STATUS_PATH]);
    expect(AI_CONFIG_PATH).toBe("/api/ai/config?product=Corvane");
    expect(result.current).toEqual({
      setup: {},
      setupState: "loading",
      catalog: { state: "loading" },
      modelsAvailable: false,
      rereadSetup: expect.any(Function),
    });
    await act(async () => pending[1](ok({ playbooks: [] })));
    expect(result.current.catalog).toEqual({ state: "ready", playbooks: [] });
    await act(async () => pending[0](failed));
    expect(result.current.setupState).toBe("failed");
    unmount();
    await act(async () => pending[2](ok({ ollamaAvailable: true, pulledTags: ["x"] })));
    expect(result.current.modelsAvailable).toBe(false);
  });

  it("reads the AI set-up again on request, dropping the earlier round's late answer", async () => {
    const asked: string[] = [];
    const pending: ((answer: BridgeResult<unknown>) => void)[] = [];
    const read = (path: string) => {
      asked.push(path);
      return new Promise<BridgeResult<unknown>>((resolve) => pending.push(resolve));
    };
    const { result } = renderHook(() => useCopilotReads(read));
    act(() => result.current.rereadSetup());
    expect(asked).toEqual([AI_CONFIG_PATH, PLAYBOOKS_PATH, MODELS_STATUS_PATH, AI_CONFIG_PATH]);
    const mode = (toolsAllowed: boolean) =>
      ok({ agentMode: { agentModeAvailable: true, toolsAllowed } });
    await act(async () => pending[3](mode(false)));
    await act(async () => pending[0](mode(true)));
    expect(result.current.setup.agentMode).toEqual({
      agentModeAvailable: true,
      toolsAllowed: false,
    });
  });
});
