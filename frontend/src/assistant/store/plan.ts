import type { AiContext } from "../types.ts";
import { callSafely, envelopeMessage, readPlan, succeeded } from "./answers.ts";
import type { StoreCore } from "./core.ts";

// A plan proposal: streamed first, asked once more as a plain request when the stream gave none.

export const PLAN_FAILED = "The plan could not be generated.";

async function streamedPlan(
  core: StoreCore,
  request: Parameters<StoreCore["clients"]["agentStream"]>[0],
) {
  try {
    for await (const event of core.clients.agentStream(request)) {
      if (typeof event.delta === "string") {
        const delta = event.delta;
        core.set((state) => ({ planPreview: state.planPreview + delta }));
      }
      if (event.done === true) return event.error === undefined ? (event.plan ?? []) : null;
    }
  } catch {
    // The plain request below answers instead.
  }
  return null;
}

export async function submitPlan(
  core: StoreCore,
  prompt: string,
  context: AiContext,
): Promise<string[] | null> {
  core.set({ planning: true, planPreview: "", pendingPlan: null, lastError: null });
  const request = core.agentRequest(prompt, context, {}, true);
  let plan = await streamedPlan(core, request);
  if (plan === null) {
    const result = await callSafely(() => core.clients.runAgent(request));
    if (!succeeded(result)) {
      core.set({
        planning: false,
        planPreview: "",
        pendingPlan: null,
        lastError: envelopeMessage(result, PLAN_FAILED),
      });
      return null;
    }
    plan = readPlan(result);
  }
  core.set({ planning: false, planPreview: "", pendingPlan: plan });
  return plan;
}
