import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../../host/fakeShell.ts";
import type { BridgeStatus } from "../../bridge/useBridgeStatus.ts";
import { ConnectionTab } from "./ConnectionTab.tsx";

const status = vi.hoisted(() => ({ current: {} as BridgeStatus }));
vi.mock("../../bridge/useBridgeStatus.ts", () => ({ useBridgeStatus: () => status.current }));

function showStatus(word: string, port = 5102) {
  status.current = {
    bridgeStatus: word as BridgeStatus["bridgeStatus"],
    retry: vi.fn(),
    baseUrl: `http://127.0.0.1:${port}`,
    port,
  };
  render(<ConnectionTab />);
  return status.current;
}

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.unstubAllGlobals());

describe("the Connection tab", () => {
  it.each([
    ["online", "Healthy", "Online", "Connected to Aldrem.Bridge — schema introspection,"],
    ["offline", "Down", "Offline", "Bridge sidecar is not reachable."],
    ["connecting", "Degraded", "Connecting", "Attempting to reach the Bridge sidecar."],
    ["degraded", "Degraded", "Degraded", "Bridge sidecar is reachable but not fully healthy."],
  ])("while %s shows a %s dot, %j and its description", (word, dot, label, description) => {
    showStatus(word);
    const row = screen.getByRole("status");
    expect(within(row).getByRole("img", { name: dot })).toBeInTheDocument();
    expect(within(row).getByText(label)).toBeInTheDocument();
    expect(within(row).getByText(new RegExp(`^${description}`))).toBeInTheDocument();
  });

  it("names the port of the base the page resolved, not the default one", () => {
    showStatus("online", 47123);
    expect(screen.getByText("Port").nextElementSibling).toHaveTextContent(/^localhost:47123$/);
    expect(screen.getByText("Service").nextElementSibling).toHaveTextContent(
      "Aldrem.Bridge sidecar",
    );
  });

  it("retries through the hook", async () => {
    const { retry } = showStatus("offline");
    await userEvent.click(screen.getByRole("button", { name: "Retry connection" }));
    expect(retry).toHaveBeenCalledTimes(1);
  });

  it("offline after the host could not start the Bridge: its reason and no port", async () => {
    const missing = "ALDREM_BRIDGE_BIN is set to '/nonexistent' but the file does not exist";
    installFakeShell({
      commands: { get_bridge_status: () => ({ type: "Failed", message: missing }) },
    });
    showStatus("offline");
    const row = screen.getByRole("status");
    expect(
      await within(row).findByText(`The Bridge could not start: ${missing}`),
    ).toBeInTheDocument();
    expect(screen.getByText("Port").nextElementSibling).toHaveTextContent(/^none$/);
  });
});
