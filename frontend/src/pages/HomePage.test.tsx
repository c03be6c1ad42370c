import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../host/fakeShell.ts";
import type { SessionSnapshot } from "../host/session.ts";
import { useSession, type SessionState } from "../host/useSession.ts";
import { reloadPage } from "../host/reload.ts";
import { HomePage } from "./HomePage.tsx";

vi.mock("../host/useSession.ts", async (original) => ({
  ...(await original<typeof import("../host/useSession.ts")>()),
  useSession: vi.fn(),
}));
vi.mock("../populations/home/CorvanePane.tsx", () => ({
  CorvanePane: () => <p>corvane pane</p>,
}));
vi.mock("../host/reload.ts", () => ({ reloadPage: vi.fn() }));

const session = vi.mocked(useSession);
const reload = vi.mocked(reloadPage);
const message = "Shell command bridge unavailable";
const failed: SessionState = { status: "error", message };

afterEach(() => {
  vi.unstubAllGlobals();
  session.mockReset();
  reload.mockReset();
});

describe("HomePage", () => {
  it.each<[SessionState, string]>([
    [{ status: "loading" }, "Checking your session…"],
    [{ status: "signed-out" }, "Corvane by Aldrem Health"],
    [{ status: "signed-in", session: {} as SessionSnapshot }, "corvane pane"],
  ])("in state %o shows %s", (state, text) => {
    session.mockReturnValue(state);
    render(<HomePage />);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(session).toHaveBeenCalledWith({ missingShellMeansSignedOut: true });
  });

  it("while the session check waits, says so when the keyring waits for its unlock prompt", async () => {
    const fake = installFakeShell();
    session.mockReturnValue({ status: "loading" });
    const { unmount } = render(<HomePage />);
    await waitFor(() => expect(fake.listenerCount("keyring-prompt")).toBe(1));
    const hint = screen.getByRole("status");
    expect(hint).toHaveTextContent(/^$/);
    for (const [payload, shown] of [
      [{ waiting: true }, true],
      [{ waiting: false }, false],
      [{ waiting: true }, true],
      [{ waiting: "yes" }, false],
      [null, false],
    ] as const) {
      act(() => fake.emit("keyring-prompt", payload));
      expect(hint).toHaveTextContent(shown ? "Your keyring is locked." : /^$/);
    }
    expect(screen.getByText("Checking your session…")).toBeInTheDocument();
    unmount();
    expect(fake.listenerCount("keyring-prompt")).toBe(0);
  });

  it.each<[string, boolean, string[]]>([
    ["outside the shell", false, ["Retry"]],
    ["inside the shell", true, ["Start Bridge", "Retry"]],
  ])("on a failed session check %s offers %j", (_name, shell, buttons) => {
    if (shell) installFakeShell();
    session.mockReturnValue(failed);
    render(<HomePage />);
    expect(screen.getByRole("alert")).toHaveTextContent("Corvane can’t reach the Bridge");
    expect(screen.getByRole("alert")).toHaveTextContent(message);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
  });

  it.each<[string, () => unknown, number]>([
    ["reloads after a successful restart", () => null, 1],
    ["stays after a failed restart", () => Promise.reject("Bridge binary not found."), 0],
  ])("Start Bridge %s", async (_name, answer, reloads) => {
    const fake = installFakeShell({ commands: { retry_bridge: answer } });
    session.mockReturnValue(failed);
    render(<HomePage />);
    await userEvent.click(screen.getByRole("button", { name: "Start Bridge" }));
    await waitFor(() => expect(fake.invoke).toHaveBeenCalledWith("retry_bridge"));
    await new Promise((settle) => setTimeout(settle, 0));
    expect(reload).toHaveBeenCalledTimes(reloads);
    expect(screen.getByRole("alert")).toBeInTheDocument();
  });

  it("Retry reloads the page", async () => {
    session.mockReturnValue(failed);
    render(<HomePage />);
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
