import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Suspense } from "react";
import { describe, expect, it, vi } from "vitest";
import { AssistantHostSlot } from "./laterSlots.tsx";

const script = vi.hoisted(() => ({ loads: 0, failing: 1 }));

// The host's script: its first load fails as a dropped connection would.
vi.mock("../assistant/host/CopilotHost.tsx", () => {
  script.loads += 1;
  if (script.loads <= script.failing)
    throw new TypeError("Failed to fetch dynamically imported module");
  return { CopilotHost: () => <p>copilot host</p> };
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
