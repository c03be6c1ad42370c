import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../../host/fakeShell.ts";
import { SignInScreen } from "./SignInScreen.tsx";

afterEach(() => {
  vi.unstubAllGlobals();
});

function deferred() {
  let settle: { resolve: (v: unknown) => void; reject: (e: unknown) => void } = {
    resolve: () => undefined,
    reject: () => undefined,
  };
  const promise = new Promise((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

describe("SignInScreen", () => {
  it("starts the relay to / and shows Opening browser… disabled until it answers", async () => {
    const answer = deferred();
    const fake = installFakeShell({ commands: { start_relay: () => answer.promise } });
    render(<SignInScreen />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Corvane by Aldrem Health");
    expect(screen.getByText("account.aldremhq.com").tagName).toBe("CODE");

    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));
    expect(fake.invoke).toHaveBeenCalledWith("start_relay", { redirectAfter: "/" });
    const busy = screen.getByRole("button", { name: "Opening browser…" });
    expect(busy).toBeDisabled();
    await userEvent.click(busy);
    expect(fake.invoke).toHaveBeenCalledTimes(1);

    answer.resolve(null);
    expect(await screen.findByRole("button", { name: "Sign in with Aldrem" })).toBeEnabled();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(fake.invoke).not.toHaveBeenCalledWith("complete_relay", expect.anything());
  });

  it("shows a rejection's text as an alert and clears it on the next attempt", async () => {
    const second = deferred();
    const answers = [
      () => Promise.reject("Failed to open browser: no handler"),
      () => second.promise,
    ];
    installFakeShell({ commands: { start_relay: () => answers.shift()?.() } });
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Failed to open browser: no handler",
    );

    expect(screen.queryByTestId("sign-in-address")).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));
    expect(screen.queryByRole("alert")).toBeNull();
    second.resolve(null);
  });

  it("shows the sign-in address the host could not open, ready to copy", async () => {
    const address = "https://account.test/auth/relay/start?scheme=aldrem-corvane&next=%2F";
    const failure = "Failed to open browser: no handler for https.";
    installFakeShell({
      commands: {
        start_relay: () => Promise.reject(`${failure} Open this address to sign in: ${address}`),
      },
    });
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));

    expect(await screen.findByRole("alert")).toHaveTextContent(
      /^Failed to open browser: no handler for https$/,
    );
    const shown = screen.getByTestId("sign-in-address");
    expect(shown.querySelector("code")).toHaveTextContent(address);
    await userEvent.click(screen.getByRole("button", { name: "Copy" }));
    expect(writeText).toHaveBeenCalledWith(address);
    expect(screen.getByRole("button", { name: "Copied" })).toBeInTheDocument();
  });

  it("shows a failure that the host reports as the sign-in status after the browser step", () => {
    const fake = installFakeShell({ commands: { start_relay: () => null } });
    render(<SignInScreen />);
    act(() => fake.emit("cloud-auth-changed", { type: "Connecting" }));
    expect(screen.queryByRole("alert")).toBeNull();

    const message = "Authentication failed: keychain store failed: the keyring refused it";
    act(() => fake.emit("cloud-auth-changed", { type: "Error", message }));
    expect(screen.getByRole("alert")).toHaveTextContent(message);
  });

  it("shows the no-host failure without a shell", async () => {
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("command bridge is unavailable");
  });
});
