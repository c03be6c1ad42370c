import { describe, expect, it } from "vitest";
import {
  approvedPlan,
  playbookMetaLine,
  readPlaybook,
  type Playbook,
  type PlaybookStep,
} from "./playbook.ts";

const step = (id: string, optional = false): PlaybookStep => ({
  id,
  title: `Title ${id}`,
  tool: `tool.${id}`,
  effect: "read",
  requiresApproval: false,
  requiresVerification: false,
  checkpoint: false,
  optional,
});

const playbook: Playbook = {
  id: "p",
  title: "P",
  summary: "",
  supportedExecutionBands: ["engine", "agent"],
  steps: [step("a"), step("b", true), step("c")],
  editablePlan: ["Plan a", "Plan b"],
};

describe("approvedPlan", () => {
  it.each([
    ["optional steps stay out by default", {}, ["Plan a", "[tool.c] Title c"]],
    [
      "an included optional step goes in at its position",
      { b: true },
      ["Plan a", "Plan b", "[tool.c] Title c"],
    ],
    ["an excluded required step leaves the plan", { a: false }, ["[tool.c] Title c"]],
  ])("%s", (_, inclusion, plan) => {
    expect(approvedPlan(playbook, inclusion)).toEqual(plan);
  });

  it("describes the playbook's bands and step count", () => {
    expect(playbookMetaLine(playbook)).toBe("bands engine · agent · 3 steps");
  });
});

describe("readPlaybook", () => {
  const lists = { steps: [], supportedExecutionBands: [], editablePlan: [] };
  it.each<[string, unknown]>([
    ["not an object", 3],
    ["no id", { ...lists, id: 7 }],
    ["no steps", { id: "p", supportedExecutionBands: [], editablePlan: [] }],
    ["bands not a list", { ...lists, id: "p", supportedExecutionBands: "C0" }],
    ["no plan", { id: "p", steps: [], supportedExecutionBands: [] }],
  ])("offers nothing for %s", (_name, value) => {
    expect(readPlaybook(value)).toBeUndefined();
  });

  it("reads ill-typed fields as empty", () => {
    const read = readPlaybook({
      id: "p",
      title: 5,
      steps: [{ id: "a", tool: "t", optional: "yes", engineOnlyDegradation: "x" }],
      supportedExecutionBands: ["C0", 1],
      editablePlan: [null],
    });
    expect(read).toEqual({
      id: "p",
      title: "",
      summary: "",
      supportedExecutionBands: ["C0", ""],
      steps: [
        {
          id: "a",
          title: "",
          tool: "t",
          effect: "",
          requiresApproval: false,
          requiresVerification: false,
          checkpoint: false,
          optional: false,
          engineOnlyDegradation: "x",
        },
      ],
      editablePlan: [""],
    });
  });

  // Each approved text must be its own step's: nothing may shift the plan against the steps.
  it.each<[string, unknown[], string[], [string, string][]]>([
    [
      "a step without an id keeps its place and its text",
      [{ id: "a" }, { title: "B" }, { id: "c" }],
      ["do a", "do b", "do c"],
      [
        ["a", "do a"],
        ["step-2", "do b"],
        ["c", "do c"],
      ],
    ],
    [
      "an entry that is no step leaves with its text",
      [{ id: "a" }, null, { id: "c" }],
      ["do a", "do b", "do c"],
      [
        ["a", "do a"],
        ["c", "do c"],
      ],
    ],
    [
      "a derived id never takes a real one",
      [{ id: "step-2" }, { title: "B" }],
      ["do x", "do b"],
      [
        ["step-2", "do x"],
        ["step-2'", "do b"],
      ],
    ],
    [
      "a step past the plan's end falls back to its tool and title",
      [{ id: "a" }, 7, { tool: "seed", title: "Seed" }],
      ["do a", "do 7"],
      [
        ["a", "do a"],
        ["step-3", "[seed] Seed"],
      ],
    ],
  ])("%s", (_name, steps, editablePlan, expected) => {
    const read = readPlaybook({ id: "p", steps, supportedExecutionBands: [], editablePlan });
    if (read === undefined) throw new Error("not read");
    expect(read.steps.map((step) => step.id)).toEqual(expected.map(([id]) => id));
    expect(approvedPlan(read, {})).toEqual(expected.map(([, text]) => text));
  });
});
