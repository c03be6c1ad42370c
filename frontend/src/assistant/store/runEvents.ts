import type { AgentStep, StreamEvent } from "../types.ts";
import { failureText } from "./answers.ts";
import type { AgentOutcome } from "./messages.ts";

// The events of an agent run's stream, gathered as the run goes.

export const RUN_FAILED = "The agent run failed.";

export interface RunProgress {
  steps: AgentStep[];
  /** The text streamed since the last step. */
  text: string;
  outcome?: AgentOutcome;
  error?: string;
}

export function outcomeOf(status: string | undefined, finalAnswer: string | undefined) {
  return { status: status ?? "Success", finalAnswer: finalAnswer ?? "" };
}

/** Whether the Bridge refused any tool call of the steps. */
export function hasRefusedCall(steps: readonly AgentStep[]): boolean {
  return steps.some(
    (step) =>
      Array.isArray(step.toolCalls) &&
      step.toolCalls.some((call) => call.executionStatus === "Refused"),
  );
}

/**
 * Reads the stream into the progress, calling `write` after each change, until its `done` event
 * (answers true) or its end (answers false). A failure of the stream is raised.
 */
export async function readRunEvents(
  events: AsyncIterable<StreamEvent>,
  progress: RunProgress,
  write: () => void,
): Promise<boolean> {
  for await (const event of events) {
    if (typeof event.delta === "string") {
      progress.text += event.delta;
      write();
    }
    if (event.step !== undefined) {
      progress.steps.push(event.step);
      progress.text = "";
      write();
    }
    if (event.done === true) {
      if (event.error !== undefined) {
        progress.error = failureText(event.error, RUN_FAILED);
      } else {
        progress.outcome = outcomeOf(event.status, event.finalAnswer);
        write();
      }
      return true;
    }
  }
  return false;
}
