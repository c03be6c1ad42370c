import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../host/fakeShell.ts";
import { BridgeOffline, type BridgeOfflineProps } from "./BridgeOffline.tsx";

const noop = () => undefined;

afterEach(() => vi.unstubAllGlobals());

function buttonNames(): string[] {
  return screen.getAllByRole("button").map((b) => b.textContent ?? "");
}

describe("BridgeOffline", () => {
  it("announces the heading, default description and problem-report subject", () => {
    render(<BridgeOffline appName="Corvane" />);
    const alert = screen.getByRole("alert");
    expect(within(alert).getByRole("heading")).toHaveTextContent("Corvane can’t reach the Bridge");
    expect(alert).toHaveTextContent(
      "The local Bridge service is unavailable. Start it or verify the connection settings to " +
        "continue in Corvane.",
    );
    const subject = encodeURIComponent("Corvane: can't reach the Bridge");
    expect(screen.getByRole("link", { name: "Report a problem" })).toHaveAttribute(
      "href",
      `mailto:support@aldremhq.com?subject=${subject}`,
    );
    expect(screen.queryByText("Connection endpoint")).toBeNull();
    expect(screen.queryAllByRole("button")).toEqual([]);
  });

  it("shows the endpoint in code type when a port is given, and a given description", () => {
    render(<BridgeOffline appName="Corvane" port={5217} description="Session check failed" />);
    expect(screen.getByText("Connection endpoint")).toBeInTheDocument();
    expect(screen.getByText("http://localhost:5217").tagName).toBe("CODE");
    expect(screen.getByRole("alert")).toHaveTextContent("Session check failed");
    expect(screen.getByRole("alert")).not.toHaveTextContent("The local Bridge service");
  });

  it.each<[string, Partial<BridgeOfflineProps>, string[]]>([
    ["start and retry", { onStartBridge: noop, onRetry: noop }, ["Start Bridge", "Retry"]],
    ["retry only", { onRetry: noop }, ["Retry"]],
    ["start only", { onStartBridge: noop }, ["Start Bridge"]],
    [
      "settings and diagnostics",
      { onOpenSettings: noop, onCopyDiagnostics: noop },
      ["Open Bridge settings", "Copy diagnostics"],
    ],
  ])("with %s offers %j", (_name, actions, names) => {
    render(<BridgeOffline appName="Corvane" {...actions} />);
    expect(buttonNames()).toEqual(names);
  });

  it("makes Retry the primary action only when there is no start action", () => {
    const { rerender } = render(<BridgeOffline appName="X" onStartBridge={noop} onRetry={noop} />);
    const classOf = (name: string) => screen.getByRole("button", { name }).className;
    expect(classOf("Retry")).not.toEqual(classOf("Start Bridge"));
    const startClass = classOf("Start Bridge");
    rerender(<BridgeOffline appName="X" onRetry={noop} />);
    expect(classOf("Retry")).toEqual(startClass);
  });

  it("runs each action once per click", async () => {
    const actions = {
      onStartBridge: vi.fn(),
      onRetry: vi.fn(),
      onOpenSettings: vi.fn(),
      onCopyDiagnostics: vi.fn(),
    };
    render(<BridgeOffline appName="Corvane" {...actions} />);
    for (const name of buttonNames()) {
      await userEvent.click(screen.getByRole("button", { name }));
    }
    for (const action of Object.values(actions)) expect(action).toHaveBeenCalledTimes(1);
  });

  it("says why the host could not start the Bridge instead of naming a port", async () => {
    const missing = "ALDREM_BRIDGE_BIN is set to '/nonexistent' but the file does not exist";
    const fake = installFakeShell({
      commands: { get_bridge_status: () => ({ type: "Failed", message: missing }) },
    });
    render(<BridgeOffline appName="Corvane" port={5102} onRetry={noop} />);
    expect(await screen.findByText(`The Bridge could not start: ${missing}`)).toBeInTheDocument();
    expect(screen.queryByText("Connection endpoint")).toBeNull();

    act(() => fake.emit("bridge-ready"));
    expect(screen.queryByTestId("bridge-start-failure")).toBeNull();
    expect(screen.getByText("http://localhost:5102")).toBeInTheDocument();
  });
});
