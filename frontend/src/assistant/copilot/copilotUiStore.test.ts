import { beforeEach, describe, expect, it } from "vitest";
import { useCopilotUiStore } from "./copilotUiStore.ts";

const initial = useCopilotUiStore.getState();

beforeEach(() => useCopilotUiStore.setState(initial, true));

describe("useCopilotUiStore", () => {
  it("starts closed, without a seed and with an empty draft", () => {
    const { open, seed, draft } = useCopilotUiStore.getState();
    expect({ open, seed, draft }).toEqual({ open: false, seed: null, draft: "" });
  });

  it("opens, toggles and closes the panel", () => {
    const store = useCopilotUiStore.getState();
    store.openCopilot();
    expect(useCopilotUiStore.getState().open).toBe(true);
    store.toggle();
    expect(useCopilotUiStore.getState().open).toBe(false);
    store.toggle();
    store.setOpen(false);
    expect(useCopilotUiStore.getState().open).toBe(false);
  });

  it("opens with a seed that stays until consumed, and keeps the draft across closing", () => {
    const store = useCopilotUiStore.getState();
    store.setDraft("half a question");
    store.openWithSeed({ prompt: "Why did the job fail?", mode: "explain" });
    expect(useCopilotUiStore.getState()).toMatchObject({
      open: true,
      seed: { prompt: "Why did the job fail?", mode: "explain" },
    });
    store.setOpen(false);
    store.consumeSeed();
    store.openCopilot();
    expect(useCopilotUiStore.getState()).toMatchObject({
      open: true,
      seed: null,
      draft: "half a question",
    });
  });
});
