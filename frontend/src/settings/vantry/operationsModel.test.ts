import { describe, expect, it } from "vitest";

import {
  choiceLabel,
  choiceOptions,
  clearHistoryQuestion,
  computeLine,
  exportHistoryQuestion,
  managedInferenceLine,
  OPERATIONS_FIELDS,
  operationsFormFrom,
  type OperationsField,
} from "./operationsModel.ts";
import { entry, settingsOf } from "./sectionFixtures.ts";

const DEFAULTS = {
  maxSteps: 5,
  maxWallClockSeconds: 600,
  maxConcurrentBackground: 1,
  retentionDays: 30,
  maxThreads: 50,
};

const labelling = (field: OperationsField) =>
  OPERATIONS_FIELDS.find((spec) => spec.field === field)!.choice;

describe("operationsFormFrom", () => {
  it("takes finite numbers and puts the default in place of anything else", () => {
    const settings = settingsOf([
      entry("agent.run.maxSteps", 10),
      entry("agent.run.maxWallClockSeconds", Number.NaN),
      entry("agent.run.maxConcurrentBackground", "3"),
      entry("history.retentionDays", null),
      entry("history.maxThreads", Number.POSITIVE_INFINITY),
    ]);
    expect(operationsFormFrom(settings)).toEqual({ ...DEFAULTS, maxSteps: 10 });
  });

  it("fills every field with its default from settings without them", () => {
    expect(operationsFormFrom(settingsOf([]))).toEqual(DEFAULTS);
  });
});

describe("choiceOptions", () => {
  const threads = OPERATIONS_FIELDS.find((spec) => spec.field === "maxThreads")!.offered;
  it.each([
    { name: "no restriction", options: {}, current: 50, want: [0, 25, 50, 100, 200] },
    {
      name: "a range with a current value off the list",
      options: { allowedRange: { minimum: 0, maximum: 100 } },
      current: 60,
      want: [0, 25, 50, 60, 100],
    },
    {
      name: "a minimum only",
      options: { allowedRange: { minimum: 50 } },
      current: 50,
      want: [50, 100, 200],
    },
    {
      name: "a maximum only",
      options: { allowedRange: { maximum: 25 } },
      current: 50,
      want: [0, 25],
    },
    {
      name: "bounds that are not numbers",
      options: { allowedRange: { minimum: "10", maximum: null } },
      current: 50,
      want: [0, 25, 50, 100, 200],
    },
    {
      name: "a range that is not a record",
      options: { allowedRange: 7 },
      current: 50,
      want: [0, 25, 50, 100, 200],
    },
    {
      name: "allowed values",
      options: { allowedValues: [25, "50", 200, 300] },
      current: 50,
      want: [25, 200],
    },
    {
      name: "an empty list",
      options: { allowedValues: [] },
      current: 50,
      want: [0, 25, 50, 100, 200],
    },
    {
      name: "a list that is not an array",
      options: { allowedValues: "25" },
      current: 50,
      want: [0, 25, 50, 100, 200],
    },
    { name: "a huge current value", options: {}, current: 1e9, want: [0, 25, 50, 100, 200, 1e9] },
    {
      name: "a negative current value under a minimum of 0",
      options: { allowedRange: { minimum: 0 } },
      current: -5,
      want: [0, 25, 50, 100, 200],
    },
    {
      name: "a current value that is not a number",
      options: {},
      current: Number.NaN,
      want: [0, 25, 50, 100, 200],
    },
  ])("offers the permitted values in order under $name", ({ options, current, want }) => {
    expect(choiceOptions(entry("history.maxThreads", current, options), current, threads)).toEqual(
      want,
    );
  });

  it("offers the values and the current one when the setting is absent", () => {
    expect(choiceOptions(undefined, 7, [30, 0])).toEqual([0, 7, 30]);
  });
});

describe("choiceLabel", () => {
  it.each([
    { field: "maxSteps", value: 1, want: "1 turn" },
    { field: "maxSteps", value: 10, want: "10 turns" },
    { field: "maxConcurrentBackground", value: 1, want: "1 run" },
    { field: "maxWallClockSeconds", value: 30, want: "30 sec" },
    { field: "maxWallClockSeconds", value: 90, want: "1.5 min" },
    { field: "maxWallClockSeconds", value: 1800, want: "30 min" },
    { field: "maxConcurrentBackground", value: 0, want: "0 runs" },
    { field: "retentionDays", value: 0, want: "This session only" },
    { field: "retentionDays", value: 7, want: "7 days" },
    { field: "retentionDays", value: 1, want: "1 day" },
    { field: "maxThreads", value: 0, want: "No persistence" },
    { field: "maxThreads", value: 200, want: "200 conversations" },
    { field: "maxThreads", value: 1, want: "1 conversation" },
    { field: "maxThreads", value: 5000, want: "5,000 conversations" },
  ] as const)("labels $value of $field as $want", ({ field, value, want }) => {
    expect(choiceLabel(labelling(field), value)).toBe(want);
  });
});

describe("history questions", () => {
  it.each([
    { count: 1, want: "Clear 1 Corvane conversation?" },
    { count: 0, want: "Clear 0 Corvane conversations?" },
    { count: 12, want: "Clear 12 Corvane conversations?" },
    { count: Number.NaN, want: "Clear 0 Corvane conversations?" },
  ])("asks to clear $count conversations", ({ count, want }) => {
    expect(clearHistoryQuestion("Corvane", count)).toEqual({
      title: want,
      description:
        "This removes stored conversations for this product on this device. It cannot be undone.",
      confirmLabel: "Clear local history",
      confirmVariant: "danger",
    });
  });

  it("warns of PHI before an export", () => {
    expect(exportHistoryQuestion("Corvane")).toMatchObject({
      title: "Export Corvane conversation history?",
      description:
        "The JSON export can contain PHI and message content. Store and share it according to your organization policy.",
      confirmLabel: "Export with PHI",
    });
  });
});

describe("compute and diagnostics lines", () => {
  const withProviders = (providers: Record<string, unknown>[]) => ({
    ...settingsOf([]),
    providers: providers as never,
  });
  it.each([
    { providers: [], want: "No inference provider is active." },
    { providers: [{ id: "openai", active: false }], want: "No inference provider is active." },
    {
      providers: [{ id: "local", active: true, isLocal: true }],
      want: "This device supplies inference compute.",
    },
    {
      providers: [{ id: "ollama", active: true }],
      want: "This device supplies inference compute.",
    },
    {
      providers: [{ id: "gpu-box", active: true, isLocal: true, locus: "in-network" }],
      want: "This device supplies inference compute.",
    },
    {
      providers: [{ id: "openai-compatible", active: true, locus: "in-network" }],
      want: "Your in-network endpoint supplies inference compute.",
    },
    {
      providers: [{ id: "azure", active: true, locus: "cloud", isLocal: "yes" }],
      want: "Your provider account supplies inference compute and billing.",
    },
  ])("names the compute of $providers", ({ providers, want }) => {
    expect(computeLine(withProviders(providers))).toBe(want);
  });

  it.each([
    {
      actions: [{ id: "managed-inference", label: "", available: false, reason: "Quota pending." }],
      want: "Quota pending.",
    },
    {
      actions: [{ id: "managed-inference", label: "", available: false, reason: 3 }],
      want: "Aldrem-managed inference is unavailable until hard quota and cost ceilings are enforced.",
    },
    {
      actions: [],
      want: "Aldrem-managed inference is unavailable until hard quota and cost ceilings are enforced.",
    },
  ])("gives the managed-inference reason from $actions", ({ actions, want }) => {
    expect(managedInferenceLine({ ...settingsOf([]), actions })).toBe(want);
  });
});
