import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Suspense } from "react";
import { describe, expect, it, vi } from "vitest";
import {
  AssistantHostSlot,
  AssistantWatchersSlot,
  closeEndsBackgroundRun,
  closeEndsBackgroundRunNow,
  prefetchRunLifetime,
} from "./laterSlots.tsx";

const script = vi.hoisted(() => ({ loads: 0, failing: 1 }));

// The host's script: its first load fails as a dropped connection would.
vi.mock("../assistant/host/CopilotHost.tsx", () => {
  script.loads += 1;
  if (script.loads <= script.failing)
    throw new TypeError("Failed to fetch dynamically imported module");
  return { CopilotHost: () => <p>copilot host</p> };
});

vi.mock("./assistantWatchers.tsx", () => ({
  AssistantWatchers: ({ bridgeOffline }: { bridgeOffline: boolean }) => (
    <p>{bridgeOffline ? "watching offline" : "watching"}</p>
  ),
}));

// A run on the program's own Bridge goes on.
vi.mock("../assistant/host/bridgeLifetime.ts", () => ({
  closeEndsBackgroundRun: () => Promise.resolve(true),
  closeEndsBackgroundRunNow: () => true,
}));

describe("the background run's lifetime", () => {
  // Before the watchers' idle load, which loads it too.
  it("answers that no run ends until its script is in, then asks it", async () => {
    expect(closeEndsBackgroundRunNow()).toBe(false);
    expect(await closeEndsBackgroundRun()).toBe(false);
    prefetchRunLifetime();
    await vi.waitFor(() => expect(closeEndsBackgroundRunNow()).toBe(true));
    expect(await closeEndsBackgroundRun()).toBe(true);
  });
});

describe("AssistantWatchersSlot", () => {
  it("starts the watchers once the page is idle, not with the first frame", async () => {
    const { rerender } = render(<AssistantWatchersSlot bridgeOffline={false} />);
    expect(screen.queryByText("watching")).toBeNull();
    expect(await screen.findByText("watching")).toBeInTheDocument();
    rerender(<AssistantWatchersSlot bridgeOffline />);
    expect(screen.getByText("watching offline")).toBeInTheDocument();
  });
});

describe("AssistantHostSlot", () => {
  it("loads the host's script again on Try again after a failed load", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <Suspense fallback={<p>loading</p>}>
        <AssistantHostSlot onClose={() => undefined} />
      </Suspense>,
    );
    await userEvent.click(await screen.findByRole("button", { name: "Try again" }));
    expect(await screen.findByText("copilot host")).toBeInTheDocument();
    expect(script.loads).toBe(2);
  });
});
