import { beforeEach, describe, expect, it } from "vitest";
import type { AgentStep, StreamEvent } from "../types.ts";
import { AGENT_NOT_STARTED, RUN_ENDED_EARLY } from "./agent.ts";
import { PLAN_FAILED } from "./plan.ts";
import {
  RUN_IDLE_LIMIT_MS as RUN_LIMIT,
  idleText,
  StreamIdleError,
} from "../transport/idleLimit.ts";
import { STREAM_CUT_TEXT, STREAM_LINE_TEXT } from "../transport/requests.ts";
import { CONTEXT, fail, makeStore, ok, step, stream } from "./testSupport.ts";

beforeEach(() => localStorage.clear());

describe("plan proposals", () => {
  it("streams the preview and takes the plan of the done event", async () => {
    const previews: string[] = [];
    const { store, clients } = makeStore({
      clients: {
        agentStream: () =>
          stream([
            { delta: "1. look" },
            { delta: " 2. seed" },
            { done: true, plan: ["look", "seed"] },
          ]),
      },
    });
    store.subscribe((state) => previews.push(state.planPreview));
    expect(await store.getState().submitPlan("seed staging", CONTEXT)).toEqual(["look", "seed"]);
    expect(previews).toContain("1. look 2. seed");
    expect(clients.agentStream).toHaveBeenCalledWith({
      product: "Corvane",
      prompt: "seed staging",
      context: CONTEXT,
      planOnly: true,
    });
    expect(clients.runAgent).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({
      planning: false,
      planPreview: "",
      pendingPlan: ["look", "seed"],
    });
  });

  const fallbacks: [string, () => AsyncIterable<StreamEvent>][] = [
    ["ends without done", () => stream([{ delta: "thinking" }])],
    ["sends done with an error", () => stream([{ done: true, error: "no model" }])],
    ["fails", () => stream([], new Error("cut"))],
  ];
  it.each(fallbacks)("asks the plain request when the stream %s", async (_name, agentStream) => {
    const { store, clients } = makeStore({
      clients: { agentStream, runAgent: async () => ok({ plan: ["inspect", 3, "seed"] }) },
    });
    expect(await store.getState().submitPlan("seed", CONTEXT)).toEqual(["inspect", "seed"]);
    expect(clients.runAgent).toHaveBeenCalledTimes(1);
    expect(clients.runAgent.mock.calls[0][0]).toMatchObject({ planOnly: true });
    expect(store.getState().lastError).toBeNull();
  });

  it.each([
    ["the envelope's message", fail("BRIDGE_ERROR", "Planner offline"), "Planner offline"],
    ["its own text when the envelope names none", { success: false }, PLAN_FAILED],
  ])("answers null with %s when both fail", async (_name, answer, lastError) => {
    const { store } = makeStore({
      clients: { agentStream: () => stream([], new Error("cut")), runAgent: async () => answer },
    });
    const before = store.getState().threads;
    expect(await store.getState().submitPlan("seed", CONTEXT)).toBeNull();
    expect(store.getState()).toMatchObject({ planning: false, pendingPlan: null, lastError });
    expect(store.getState().threads).toBe(before);
  });
});

it("lets a plan under way land after the plan state was cleared", async () => {
  const { store } = makeStore({
    clients: { agentStream: () => stream([{ delta: "1." }, { done: true, plan: ["look"] }]) },
  });
  const plan = store.getState().submitPlan("plan", CONTEXT);
  store.getState().clearPlan();
  expect(store.getState()).toMatchObject({ planning: false, pendingPlan: null });
  await plan;
  expect(store.getState().pendingPlan).toEqual(["look"]);
});

describe("attached agent runs", () => {
  it("fails before any step: asked once more as a plain request", async () => {
    const { store, clients, onGovernedRunCompleted } = makeStore({
      clients: {
        agentStream: () => stream([{ delta: "starting" }], new Error("cut")),
        runAgent: async () =>
          ok({ steps: [step("inspect")], status: "Success", finalAnswer: "All good." }),
      },
    });
    await store.getState().submitAgent("check", CONTEXT, { approvedPlan: ["inspect"] });
    expect(clients.runAgent).toHaveBeenCalledTimes(1);
    expect(clients.runAgent.mock.calls[0][0]).toEqual({
      product: "Corvane",
      prompt: "check",
      context: CONTEXT,
      approvedPlan: ["inspect"],
    });
    const messages = store.getState().getActiveThread().messages;
    expect(messages).toHaveLength(2);
    expect(messages[1]).toMatchObject({
      content: "All good.",
      steps: [step("inspect")],
      runStatus: "Success",
      approvedPlan: ["inspect"],
    });
    expect(onGovernedRunCompleted).toHaveBeenCalledWith({ execution: "attached" });
    expect(store.getState()).toMatchObject({ streaming: false, lastError: null });
  });

  // As the transport raises the stand-in's faults and a silent stream.
  const cutAfterStep: [string, () => AsyncIterable<StreamEvent>, string][] = [
    [
      "is cut after a step",
      () => stream([{ step: step("inspect") }], new Error(STREAM_CUT_TEXT)),
      STREAM_CUT_TEXT,
    ],
    ["ends without done after a step", () => stream([{ step: step("inspect") }]), RUN_ENDED_EARLY],
    [
      "sends a line that is not JSON after a step",
      () => stream([{ step: step("inspect") }], new Error(STREAM_LINE_TEXT)),
      STREAM_LINE_TEXT,
    ],
    [
      "goes silent after a step",
      () => stream([{ step: step("inspect") }, { delta: "next" }], new Error(idleText(RUN_LIMIT))),
      idleText(RUN_LIMIT),
    ],
  ];
  it.each(cutAfterStep)(
    "a stream that %s: the steps stay, broken off, the error is said under them",
    async (_name, agentStream, lastError) => {
      const { store, clients } = makeStore({ clients: { agentStream } });
      await store.getState().submitAgent("check", CONTEXT);
      expect(clients.runAgent).not.toHaveBeenCalled();
      const [, answer, said, ...rest] = store.getState().getActiveThread().messages;
      expect(answer.steps).toEqual([step("inspect")]);
      expect(answer.runStatus).toBeUndefined();
      expect(answer.incomplete).toBe(true);
      expect(said).toMatchObject({ role: "assistant", content: "", error: lastError });
      expect(rest).toEqual([]);
      expect(store.getState()).toMatchObject({ streaming: false, lastError });
      // The same after a restart.
      const after = makeStore().store.getState().getActiveThread().messages;
      expect(after.slice(1).map(({ incomplete, error }) => ({ incomplete, error }))).toEqual([
        { incomplete: true, error: undefined },
        { incomplete: undefined, error: lastError },
      ]);
    },
  );

  it("a stream gone silent before any step is not sent again", async () => {
    const { store, clients } = makeStore({
      clients: {
        agentStream: () => stream([{ delta: "Starting" }], new StreamIdleError(RUN_LIMIT)),
      },
    });
    await store.getState().submitAgent("seed", CONTEXT, { approvedPlan: ["seed"] });
    expect(clients.runAgent).not.toHaveBeenCalled();
    const [, answer, said] = store.getState().getActiveThread().messages;
    expect(answer).toMatchObject({ content: "Starting", incomplete: true });
    expect(said).toMatchObject({ content: "", error: idleText(RUN_LIMIT) });
    expect(store.getState()).toMatchObject({ streaming: false, lastError: idleText(RUN_LIMIT) });
  });

  it("marks a run's message incomplete only until its outcome", async () => {
    const seen: (boolean | undefined)[] = [];
    const { store } = makeStore({
      clients: { agentStream: () => stream([{ step: step("a") }, { done: true }]) },
    });
    store.subscribe((state) => seen.push(state.getActiveThread().messages[1]?.incomplete));
    await store.getState().submitAgent("go", CONTEXT);
    expect(seen).toContain(true);
    expect(store.getState().getActiveThread().messages[1].incomplete).toBeUndefined();
  });

  it.each([
    ["Success", null],
    ["MaxIterations", null],
    ["Error", RUN_ENDED_EARLY],
    ["Timeout", RUN_ENDED_EARLY],
    ["VerificationFailed", RUN_ENDED_EARLY],
  ])("ends with status %s", async (status, lastError) => {
    const { store } = makeStore({
      clients: {
        agentStream: () =>
          stream([{ delta: "x" }, { step: step("a") }, { delta: "Done" }, { done: true, status }]),
      },
    });
    await store.getState().submitAgent("go", CONTEXT);
    expect(store.getState().lastError).toBe(lastError);
    expect(store.getState().getActiveThread().messages[1]).toMatchObject({
      content: "",
      runStatus: status,
      steps: [step("a")],
    });
  });

  it.each([
    ["the envelope's message", fail("BRIDGE_ERROR", "Agent mode is off"), "Agent mode is off"],
    ["its own text", { success: false }, AGENT_NOT_STARTED],
  ])("could not start: an error message with %s", async (_name, answer, error) => {
    const { store } = makeStore({
      clients: { agentStream: () => stream([], new Error("cut")), runAgent: async () => answer },
    });
    await store.getState().submitAgent("go", CONTEXT);
    const messages = store.getState().getActiveThread().messages;
    expect(messages[messages.length - 1]).toMatchObject({ content: "", error });
    expect(store.getState()).toMatchObject({ streaming: false, lastError: error });
  });

  it("calls the governed-run hook only for a successful run with an approved plan", async () => {
    const cases: [string, string[] | undefined, boolean][] = [
      ["Success", ["seed"], true],
      ["Success", [], false],
      ["Success", undefined, false],
      ["MaxIterations", ["seed"], false],
    ];
    for (const [status, approvedPlan, called] of cases) {
      const { store, onGovernedRunCompleted } = makeStore({
        clients: { agentStream: () => stream([{ step: step("seed") }, { done: true, status }]) },
        onGovernedRunCompleted: () => {
          throw new Error("receipt store full");
        },
      });
      await store.getState().submitAgent("go", CONTEXT, { approvedPlan });
      expect(onGovernedRunCompleted).toHaveBeenCalledTimes(called ? 1 : 0);
      expect(store.getState().lastError).toBeNull();
    }
  });

  it("records no governed run when the Bridge refused a step of it", async () => {
    const refused: AgentStep = {
      toolCalls: [{ tool: "seed_target", arguments: "{}", result: "", executionStatus: "Refused" }],
    };
    for (const agentStream of [
      () => stream([{ step: step("inspect") }, { step: refused }, { done: true }]),
      () => stream([], new Error("cut")),
    ]) {
      const { store, onGovernedRunCompleted } = makeStore({
        clients: {
          agentStream,
          runAgent: async () => ok({ steps: [refused], status: "Success" }),
        },
      });
      await store.getState().submitAgent("seed", CONTEXT, { approvedPlan: ["inspect", "seed"] });
      expect(store.getState().getActiveThread().messages[1].runStatus).toBe("Success");
      expect(onGovernedRunCompleted).not.toHaveBeenCalled();
    }
  });

  it("drops the plan state when a run starts", async () => {
    const { store } = makeStore({
      clients: {
        agentStream: (request) =>
          request.planOnly ? stream([{ done: true, plan: ["a"] }]) : stream([{ done: true }]),
      },
    });
    await store.getState().submitPlan("plan", CONTEXT);
    await store.getState().submitAgent("go", CONTEXT, { approvedPlan: ["a"] });
    expect(store.getState().pendingPlan).toBeNull();
  });
});
