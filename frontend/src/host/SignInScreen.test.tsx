import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "./fakeShell.ts";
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

    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));
    expect(screen.queryByRole("alert")).toBeNull();
    second.resolve(null);
  });

  it("shows the no-host failure without a shell", async () => {
    render(<SignInScreen />);
    await userEvent.click(screen.getByRole("button", { name: "Sign in with Aldrem" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("command bridge is unavailable");
  });
});
