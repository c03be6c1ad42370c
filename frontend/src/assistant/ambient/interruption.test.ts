import { afterEach, describe, expect, it } from "vitest";
import { useOnboardingStore } from "../../shared/onboarding/onboardingStore.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { useAiStore } from "../store/useAiStore.ts";
import { corvaneInterruption } from "./interruption.ts";
import { setBridgeOffline } from "../../shared/ambient/signals.ts";

const entry = {
  id: "1",
  count: 1,
  format: "csv" as const,
  location: "",
  timestamp: "",
  jobId: "1",
};

afterEach(() => {
  useOnboardingStore.setState({ tourActive: false });
  useAiStore.setState({ streaming: false });
  setBridgeOffline(false);
});

describe("corvaneInterruption", () => {
  it.each<
    [
      string,
      { job?: string; history?: boolean; tour?: boolean; streaming?: boolean; offline?: boolean },
      string | null,
    ]
  >([
    [
      "nothing done yet, whatever else holds",
      { tour: true, streaming: true, offline: true },
      "pre-first-op",
    ],
    ["an active job during the tour", { job: "7", tour: true, streaming: true }, "onboarding"],
    ["history while streaming", { history: true, streaming: true, offline: true }, "streaming"],
    ["history with the Bridge offline", { history: true, offline: true }, "bridge-offline"],
    ["history and nothing else", { history: true }, null],
  ])("%s", (_name, given, expected) => {
    useCorvaneStore.setState({
      activeJobId: given.job ?? null,
      jobProgress: null,
      generationHistory: given.history ? [entry] : [],
    });
    useOnboardingStore.setState({ tourActive: given.tour ?? false });
    useAiStore.setState({ streaming: given.streaming ?? false });
    setBridgeOffline(given.offline ?? false);
    expect(corvaneInterruption()).toBe(expected);
  });
});
