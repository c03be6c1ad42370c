import { describe, expect, it } from "vitest";
import type { AiMessage } from "../types.ts";
import { messageView, threadView } from "./threadViews.ts";

const AT = "2026-12-16T05:00:00.000Z";

describe("thread views", () => {
  it("keeps a plain answer's fields and leaves the absent ones out", () => {
    const message: AiMessage = {
      id: "m-1",
      role: "assistant",
      content: "Two tables.",
      timestamp: AT,
      tokensUsed: 12,
    };
    expect(messageView(message)).toEqual({
      id: "m-1",
      role: "assistant",
      content: "Two tables.",
      tokensUsed: 12,
    });
  });

  it("shows an agent run's steps as transcript lines with its status and plan", () => {
    const message: AiMessage = {
      id: "m-2",
      role: "assistant",
      content: "",
      timestamp: AT,
      steps: [
        {
          toolCalls: [
            {
              tool: "inspect_schema",
              arguments: "{}",
              result: "Two tables",
              executionStatus: "Succeeded",
            },
          ],
        },
      ],
      runStatus: "MaxIterations",
      approvedPlan: ["Inspect"],
      background: true,
    };
    const view = messageView(message);
    expect(view.steps).toEqual([
      expect.objectContaining({
        id: "s0-c0",
        tool: "inspect_schema",
        argsSummary: "(no arguments)",
        resultSummary: "Two tables",
        executionStatus: "succeeded",
      }),
    ]);
    expect(view).toMatchObject({ runStatus: "max-steps", plan: ["Inspect"], background: true });
    expect(view).not.toHaveProperty("artifacts");
    expect(view).not.toHaveProperty("verification");
  });

  it("maps every message of a thread", () => {
    const thread = threadView({
      id: "t-1",
      title: "Tables",
      mode: "run",
      messages: [{ id: "m-1", role: "user", content: "Which?", timestamp: AT }],
      createdAt: AT,
      updatedAt: AT,
      archived: false,
    });
    expect(thread).toEqual({
      id: "t-1",
      title: "Tables",
      mode: "run",
      archived: false,
      updatedAt: AT,
      messages: [{ id: "m-1", role: "user", content: "Which?" }],
    });
  });
});
