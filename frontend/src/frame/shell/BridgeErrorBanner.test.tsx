import { fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "../../host/fakeShell.ts";

import { BridgeErrorBanner } from "./BridgeErrorBanner.tsx";

function buttonNames(): string[] {
  return within(screen.getByTestId("bridge-error-banner"))
    .queryAllByRole("button")
    .map((button) => button.textContent ?? "");
}

afterEach(() => vi.unstubAllGlobals());

describe("BridgeErrorBanner", () => {
  it("offline after the host could not start the Bridge: its reason, no port", async () => {
    const missing = "ALDREM_BRIDGE_BIN is set to '/nonexistent' but the file does not exist";
    installFakeShell({
      commands: { get_bridge_status: () => ({ type: "Failed", message: missing }) },
    });
    render(<BridgeErrorBanner bridgeStatus="offline" bridgePort={5102} />);
    await vi.waitFor(() =>
      expect(screen.getByTestId("bridge-error-banner-message").textContent).toBe(
        `The Bridge could not start: ${missing}`,
      ),
    );
    expect(screen.getByRole("alert").querySelector("code")).toBeNull();
  });

  it("shows nothing while the Bridge is online", () => {
    const { container } = render(<BridgeErrorBanner bridgeStatus="online" onRetry={() => {}} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("offline with a port: the address, the support link, then Copy diagnostics and Retry", () => {
    const onRetry = vi.fn();
    const onCopy = vi.fn();
    render(
      <BridgeErrorBanner
        bridgeStatus="offline"
        bridgePort={5102}
        onRetry={onRetry}
        onCopyDiagnostics={onCopy}
      />,
    );
    const banner = screen.getByRole("alert");
    expect(banner).toHaveAttribute("data-status", "offline");
    expect(screen.getByTestId("bridge-error-banner-message").textContent).toBe(
      "Can't reach the Bridge on http://localhost:5102.",
    );
    expect(banner.querySelector("code")?.textContent).toBe("http://localhost:5102");
    expect(within(banner).getByRole("link", { name: "Report a problem" })).toHaveAttribute(
      "href",
      expect.stringMatching(/^mailto:/),
    );
    expect(buttonNames()).toEqual(["Copy diagnostics", "Retry"]);
    fireEvent.click(within(banner).getByRole("button", { name: "Copy diagnostics" }));
    fireEvent.click(within(banner).getByRole("button", { name: "Retry" }));
    expect(onCopy).toHaveBeenCalledTimes(1);
    expect(onRetry).toHaveBeenCalledTimes(1);
  });

  const offline: [string, string, number | undefined, string | undefined, string][] = [
    ["an unknown word", "", undefined, undefined, "Can't reach the Bridge."],
    ["another unknown word", "restarting", undefined, undefined, "Can't reach the Bridge."],
    [
      "a message of its own",
      "offline",
      7,
      "Bridge stopped",
      "Bridge stopped on http://localhost:7.",
    ],
  ];
  it.each(offline)("treats %s as offline", (_name, status, port, message, text) => {
    render(<BridgeErrorBanner bridgeStatus={status} bridgePort={port} offlineMessage={message} />);
    expect(screen.getByRole("alert")).toHaveAttribute("data-status", "offline");
    expect(screen.getByTestId("bridge-error-banner-message").textContent).toBe(text);
    expect(buttonNames()).toEqual([]);
  });

  const statusCases: [string, boolean, string, string[]][] = [
    [
      "degraded",
      true,
      "Live updates paused — the Bridge is connected but the realtime stream is offline.",
      ["Retry"],
    ],
    ["degraded", false, "Live updates paused", []],
    ["connecting", true, "Reconnecting to Bridge…", []],
  ];
  it.each(statusCases)("%s (retry given: %s) is a status", (status, withRetry, text, buttons) => {
    render(
      <BridgeErrorBanner
        bridgeStatus={status}
        onRetry={withRetry ? () => {} : undefined}
        onCopyDiagnostics={() => {}}
      />,
    );
    const banner = screen.getByRole("status");
    expect(banner).toHaveAttribute("data-status", status);
    expect(banner).toHaveTextContent(text);
    expect(buttonNames()).toEqual(buttons);
  });
});
