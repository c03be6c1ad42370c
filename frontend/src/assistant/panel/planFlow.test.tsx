import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";

import type { VantryPosture } from "../types.ts";
import { Composer } from "./Composer.tsx";
import { PlanPreview, type PlanPreviewProps } from "./PlanPreview.tsx";
import type { AutonomyVerdict } from "./postures.ts";
import { usePlanPrompt } from "./usePlanPrompt.ts";

// The composer and the plan preview joined by the awaiting prompt, as the panel joins them.

interface HarnessProps {
  posture?: VantryPosture;
  available?: boolean;
  pendingInput?: string | null;
  planning?: boolean;
  plan?: string[] | null;
  autonomyVerdict?: AutonomyVerdict;
  planEstimateFor?: PlanPreviewProps["planEstimateFor"];
  withBackground?: boolean;
  detached?: boolean;
}

function setup(initial: HarnessProps = {}) {
  const calls = {
    onSubmit: vi.fn(),
    onPlan: vi.fn(),
    onRunPlan: vi.fn(),
    onRunPlanInBackground: vi.fn(),
    onCancelPlan: vi.fn(),
    onSetMode: vi.fn(),
    onPendingInputConsumed: vi.fn(),
    onShowConversation: vi.fn(),
  };
  function Harness(props: HarnessProps) {
    const [draft, setDraft] = useState("");
    const posture = props.posture ?? "run";
    const flow = usePlanPrompt({
      posture,
      available: props.available ?? true,
      streaming: false,
      planning: props.planning ?? false,
      plan: props.plan,
      draft,
      pendingInput: props.pendingInput,
      onDraftChange: setDraft,
      ...calls,
      onRunPlanInBackground:
        props.withBackground === false ? undefined : calls.onRunPlanInBackground,
    });
    return (
      <>
        <button onClick={() => flow.choosePosture("ask")}>choose ask</button>
        {flow.awaiting !== null && posture === "run" ? (
          <PlanPreview
            planning={props.planning ?? false}
            plan={props.plan}
            autonomyVerdict={props.autonomyVerdict}
            planEstimateFor={props.planEstimateFor}
            onRun={flow.run}
            onRunInBackground={props.withBackground === false ? undefined : flow.runInBackground}
            detached={props.detached}
            onCancel={flow.cancel}
          />
        ) : (
          <Composer
            posture={posture}
            draft={draft}
            streaming={false}
            onDraftChange={setDraft}
            onSend={flow.send}
          />
        )}
      </>
    );
  }
  const view = render(<Harness {...initial} />);
  const rerender = (next: HarnessProps) => view.rerender(<Harness {...initial} {...next} />);
  return { calls, rerender };
}

const field = () => screen.getByRole("textbox", { name: "Message Vantry" });

function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
  fireEvent.keyDown(field(), { key: "Enter" });
}

describe("sending from the composer", () => {
  it.each(["ask", "explain", "run"] as const)(
    "in %s sends the trimmed text the right way",
    (posture) => {
      const { calls } = setup({ posture });
      type("  why?  ");
      if (posture === "run") {
        expect(calls.onPlan).toHaveBeenCalledWith("why?");
        expect(calls.onSubmit).not.toHaveBeenCalled();
        expect(screen.getByRole("region", { name: "Plan" })).toBeInTheDocument();
      } else {
        expect(calls.onSubmit).toHaveBeenCalledWith("why?");
        expect(calls.onPlan).not.toHaveBeenCalled();
        expect(field()).toHaveValue("");
      }
    },
  );

  it.each([
    { name: "an empty draft", text: "   ", available: true },
    { name: "an unavailable posture", text: "why?", available: false },
  ])("does nothing with $name", ({ text, available }) => {
    const { calls } = setup({ posture: "ask", available });
    type(text);
    expect(calls.onSubmit).not.toHaveBeenCalled();
    expect(field()).toHaveValue(text);
  });
});

describe("the plan flow", () => {
  const estimate = (offerBackground: boolean) => (steps: number) => ({
    run: `~${steps} min on-device`,
    offerBackground,
  });

  it.each([{ planning: true }, { planning: false }])(
    "cancel puts the prompt back (planning: $planning)",
    ({ planning }) => {
      const { calls } = setup({ planning, plan: ["a"] });
      type("seed it");
      fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
      expect(calls.onCancelPlan).toHaveBeenCalledTimes(1);
      expect(field()).toHaveValue("seed it");
    },
  );

  it("runs the edited steps in order, empty ones included", () => {
    const { calls } = setup({
      plan: ["inspect", "generate", "seed"],
      planEstimateFor: estimate(false),
    });
    type("do it");
    fireEvent.change(screen.getByRole("textbox", { name: "Plan step 2" }), {
      target: { value: "" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Remove step 1" }));
    expect(screen.getByText("~2 min on-device")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Run plan" }));
    expect(calls.onRunPlan).toHaveBeenCalledWith("do it", ["", "seed"]);
    expect(screen.queryByRole("region", { name: "Plan" })).not.toBeInTheDocument();
    expect(field()).toHaveValue("");
  });

  it("still offers Run plan with every step removed, sending no steps", () => {
    const { calls } = setup({ plan: ["only"] });
    type("go");
    fireEvent.click(screen.getByRole("button", { name: "Remove step 1" }));
    expect(
      screen.getByText(
        "No steps proposed. Run to let the assistant proceed, or cancel to refine your request.",
      ),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Run plan" }));
    expect(calls.onRunPlan).toHaveBeenCalledWith("go", []);
  });

  it.each([
    {
      name: "an estimate that offers it",
      props: { planEstimateFor: estimate(true) },
      run: true,
      background: true,
    },
    {
      name: "an estimate that does not",
      props: { planEstimateFor: estimate(false) },
      run: true,
      background: false,
    },
    {
      name: "no background callback",
      props: { planEstimateFor: estimate(true), withBackground: false },
      run: true,
      background: false,
    },
    {
      name: "an approval posture without tools",
      props: {
        planEstimateFor: estimate(true),
        autonomyVerdict: { toolsAllowed: false, reason: "Advisory only." },
      },
      run: false,
      background: false,
    },
  ])("with $name: Run plan $run, Run in background $background", ({ props, run, background }) => {
    setup({ plan: ["a", "b"], ...props });
    type("go");
    expect(screen.queryByRole("button", { name: "Run plan" }) !== null).toBe(run);
    expect(screen.queryByRole("button", { name: "Run in background" }) !== null).toBe(background);
    if (!run) {
      expect(
        screen.getByText(
          "Review or copy this proposal. Your current approval posture does not permit tool execution.",
        ),
      ).toBeInTheDocument();
      expect(screen.getByText("Advisory only.")).toBeInTheDocument();
    }
  });

  it.each([
    [
      "a service Bridge",
      true,
      "Run detached on the Bridge — keep working; the reply lands in this thread",
    ],
    [
      "the program's own Bridge",
      false,
      "Run on the Bridge until Corvane closes — keep working; the reply lands in this thread",
    ],
    [
      "a Bridge not known yet",
      undefined,
      "Run on the Bridge until Corvane closes — keep working; the reply lands in this thread",
    ],
  ])("runs in the background with the prompt and the steps, on %s", (_name, detached, title) => {
    const { calls } = setup({ plan: ["a"], planEstimateFor: estimate(true), detached });
    type("go");
    const button = screen.getByRole("button", { name: "Run in background" });
    expect(button).toHaveAttribute("title", title);
    fireEvent.click(button);
    expect(calls.onRunPlanInBackground).toHaveBeenCalledWith("go", ["a"]);
    expect(calls.onRunPlan).not.toHaveBeenCalled();
  });

  it("choosing another posture drops the awaiting prompt without putting it back", () => {
    const { calls, rerender } = setup({ plan: ["a"] });
    type("go");
    fireEvent.click(screen.getByRole("button", { name: "choose ask" }));
    expect(calls.onCancelPlan).toHaveBeenCalledTimes(1);
    expect(calls.onSetMode).toHaveBeenCalledWith("ask");
    rerender({ posture: "ask" });
    expect(field()).toHaveValue("");
    rerender({ posture: "run" });
    expect(screen.queryByRole("region", { name: "Plan" })).not.toBeInTheDocument();
  });
});

describe("the planning stage", () => {
  it("shows the estimate, the streamed text and a cancel button", () => {
    const onCancel = vi.fn();
    render(
      <PlanPreview
        planning
        planningEstimate="~45s on-device"
        planPreview="1. Inspect"
        onRun={vi.fn()}
        onCancel={onCancel}
      />,
    );
    expect(screen.getByText("Planning… ~45s on-device")).toBeInTheDocument();
    expect(screen.getByText("1. Inspect")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("initialises the editor once from the proposed steps", () => {
    const props = { onRun: vi.fn(), onCancel: vi.fn() };
    const view = render(<PlanPreview planning={false} plan={["a"]} {...props} />);
    fireEvent.change(screen.getByRole("textbox", { name: "Plan step 1" }), {
      target: { value: "edited" },
    });
    view.rerender(<PlanPreview planning={false} plan={["other", "steps"]} {...props} />);
    expect(screen.getByRole("textbox", { name: "Plan step 1" })).toHaveValue("edited");
    expect(screen.queryByRole("textbox", { name: "Plan step 2" })).not.toBeInTheDocument();
  });
});

describe("a pending input", () => {
  it("fills the draft, drops the awaiting prompt and is consumed, without sending", () => {
    const { calls, rerender } = setup({ plan: ["a"] });
    type("go");
    rerender({ pendingInput: "Explain this table: users" });
    expect(field()).toHaveValue("Explain this table: users");
    expect(calls.onCancelPlan).toHaveBeenCalledTimes(1);
    expect(calls.onShowConversation).toHaveBeenCalledTimes(1);
    expect(calls.onPendingInputConsumed).toHaveBeenCalledTimes(1);
    expect(calls.onSubmit).not.toHaveBeenCalled();
    expect(calls.onPlan).toHaveBeenCalledTimes(1);
  });
});
