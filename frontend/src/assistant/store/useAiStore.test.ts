import { describe, expect, it, vi } from "vitest";
import { HISTORY_KEY } from "../../shared/valueHistory/testFixtures.ts";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { CONTEXT, stream } from "./testSupport.ts";

vi.mock("../transport/assistantCalls.ts", () => ({
  aiClients: { agentStream: () => stream([{ done: true, status: "Success" }]) },
}));

const { useAiStore } = await import("./useAiStore.ts");

describe("the page's thread store", () => {
  it("clears the pins on a new thread and records a governed run as passed", async () => {
    useSelectionStore
      .getState()
      .addPin({ id: "p", kind: "table", summary: "users", fullPayload: {} });
    useAiStore.getState().createThread();
    expect(useSelectionStore.getState().pins).toEqual([]);
    expect(localStorage.getItem("aldrem-corvane-ai-active-thread")).toBe(
      JSON.stringify(useAiStore.getState().activeThreadId),
    );

    await useAiStore.getState().submitAgent("seed", CONTEXT, { approvedPlan: ["seed"] });
    const receipts = JSON.parse(localStorage.getItem(HISTORY_KEY) ?? '{"receipts":[]}').receipts;
    expect(receipts.at(-1).properties).toMatchObject({ surface: "automation", outcome: "passed" });
  });
});
