import type { BridgeError, BridgeResult } from "../../bridge/envelope.ts";
import type { AgentStep } from "../types.ts";
import { isRecord, optionalString, readSteps, readStrings } from "./records.ts";

// The Bridge's answers as the store reads them: envelope payloads field by field, failures as
// texts (never an object turned into "[object Object]").

/** The envelope of a call; a call that throws answers a failure without a message. */
export async function callSafely(
  call: () => Promise<BridgeResult<unknown>>,
): Promise<BridgeResult<unknown>> {
  try {
    const result: unknown = await call();
    if (!isRecord(result)) return { success: false };
    return {
      success: result.success === true,
      data: result.data,
      error: isRecord(result.error) ? (result.error as unknown as BridgeError) : undefined,
    };
  } catch {
    return { success: false };
  }
}

export function succeeded(result: BridgeResult<unknown>): boolean {
  return result.success === true;
}

export function errorCode(result: BridgeResult<unknown>): string | undefined {
  return isRecord(result.error) ? optionalString(result.error.code) : undefined;
}

/** The envelope's failure message, or the fallback. */
export function envelopeMessage(result: BridgeResult<unknown>, fallback: string): string {
  const message = isRecord(result.error) ? result.error.message : undefined;
  return typeof message === "string" && message !== "" ? message : fallback;
}

/** A failure as text: a text, an error's message or an object's `message`, else the fallback. */
export function failureText(reason: unknown, fallback: string): string {
  if (typeof reason === "string") return reason === "" ? fallback : reason;
  const message = reason instanceof Error || isRecord(reason) ? reason.message : undefined;
  return typeof message === "string" && message !== "" ? message : fallback;
}

function dataOf(result: BridgeResult<unknown>): Record<string, unknown> {
  return isRecord(result.data) ? result.data : {};
}

export function readRunId(result: BridgeResult<unknown>): string | undefined {
  const runId = dataOf(result).runId;
  return typeof runId === "string" && runId !== "" ? runId : undefined;
}

export function readPlan(result: BridgeResult<unknown>): string[] {
  return readStrings(dataOf(result).plan) ?? [];
}

export interface RunAnswer {
  steps: AgentStep[] | undefined;
  status: string | undefined;
  finalAnswer: string | undefined;
  /** The run record's state: "Running", "Paused" or the ended run's status. */
  state: string | undefined;
  error: string | undefined;
}

export function readRunAnswer(result: BridgeResult<unknown>): RunAnswer {
  const data = dataOf(result);
  const error = data.error;
  return {
    steps: readSteps(data.steps),
    status: optionalString(data.status),
    finalAnswer: optionalString(data.finalAnswer),
    state: optionalString(data.state),
    error:
      error === undefined || error === null
        ? undefined
        : failureText(error, "The agent run failed."),
  };
}
