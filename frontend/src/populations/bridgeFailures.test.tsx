// The wizard's steps against a Bridge that answers no envelope or never answers, through the real
// population client.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CALL_LIMITS } from "./api.ts";
import { GenerateStep } from "./generate/GenerateStep.tsx";
import { resetStore } from "./generate/testSupport.ts";
import { LOST_CONNECTION_TEXT, MAX_FAILED_POLLS } from "./generate/useWizardGeneration.ts";
import { LearnStep } from "./learn/LearnStep.tsx";
import { SchemaStep } from "./schema/SchemaStep.tsx";

vi.mock("../bridge/base.ts", async (original) => ({
  ...(await original<typeof import("../bridge/base.ts")>()),
  resolveBridgeBase: () => Promise.resolve("http://127.0.0.1:5102"),
  invalidateBridgeBase: () => {},
}));

type Answer = string | "silent";

/** A Bridge whose answer per path is a body text, or no answer at all; counts open requests. */
function stubBridge(answerFor: (path: string) => Answer) {
  const bridge = { open: 0, most: 0, paths: [] as string[] };
  vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    bridge.paths.push(path);
    const answer = answerFor(path);
    if (answer !== "silent") return Promise.resolve(new Response(answer, { status: 200 }));
    bridge.open += 1;
    bridge.most = Math.max(bridge.most, bridge.open);
    return new Promise((_, reject) => {
      init.signal?.addEventListener("abort", () => {
        bridge.open -= 1;
        reject(new DOMException("aborted", "AbortError"));
      });
    });
  });
  return bridge;
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const generateButton = () => screen.getByRole("button", { name: /^Generat/ });

beforeEach(() => {
  vi.useFakeTimers();
  resetStore();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe.each(["null", "5", '"ok"', "[]", "{}"])("a Bridge answering %s", (body) => {
  it("ends the schema step's library loading", async () => {
    stubBridge(() => body);
    render(<SchemaStep onContinue={() => {}} />);
    await advance(0);
    expect(screen.queryByText("Loading schemas…")).toBeNull();
    expect(screen.getByText(/No bundled schemas available/)).toBeVisible();
  });

  it("ends the learn step's analysis and its timer", async () => {
    stubBridge(() => body);
    render(<LearnStep onContinue={() => {}} onBack={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Analyze Patterns" }));
    await advance(0);
    expect(screen.getByRole("button", { name: "Analyze Patterns" })).toBeEnabled();
    // "{}" is an object but no envelope: its error names the missing field.
    const failed = /Cannot reach Bridge API\.|unexpected response \(body is not a \{ success/;
    expect(screen.getByText(failed)).toBeVisible();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ends the generate step's start with Back enabled", async () => {
    stubBridge(() => body);
    render(<GenerateStep onContinue={() => {}} onBack={() => {}} />);
    fireEvent.click(generateButton());
    await advance(0);
    expect(generateButton()).toHaveTextContent(/^Generate$/);
    expect(screen.getByRole("button", { name: "← Back" })).toBeEnabled();
    expect(screen.getByRole("alert")).toBeVisible();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("a Bridge that stops answering during a generation", () => {
  it("is asked one poll at a time; the wait ends after three polls pass their limit", async () => {
    const bridge = stubBridge((path) =>
      path === "/api/corvane/generate" ? '{"success":true,"data":{"jobId":"j-1"}}' : "silent",
    );
    render(<GenerateStep onContinue={() => {}} onBack={() => {}} />);
    fireEvent.click(generateButton());
    await advance(0);

    const waitMs = MAX_FAILED_POLLS * (CALL_LIMITS.ordinary + 1000);
    await advance(waitMs - 2000);
    expect(generateButton()).toHaveTextContent("Generating...");
    await advance(2000);
    expect(screen.getByRole("alert")).toHaveTextContent(LOST_CONNECTION_TEXT);
    expect(screen.getByRole("button", { name: "← Back" })).toBeEnabled();
    expect(bridge.most).toBe(1);
    expect(bridge.open).toBe(0);
    expect(bridge.paths.filter((path) => path === "/api/corvane/generate/j-1")).toHaveLength(3);
    expect(vi.getTimerCount()).toBe(0);
  });
});
