import { describe, expect, it } from "vitest";
import { approvedPlan, playbookMetaLine, type Playbook, type PlaybookStep } from "./playbook.ts";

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
