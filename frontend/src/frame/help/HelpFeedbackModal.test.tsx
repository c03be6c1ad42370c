import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../../host/fakeShell.ts";
import type { HelpDiagnostics } from "../../host/platform.ts";
import { HelpFeedbackModal, type HelpFeedbackModalProps } from "./HelpFeedbackModal.tsx";
import type { FeedbackResult, FeedbackSubmission } from "./submitFeedback.ts";

const DIAGNOSTICS: HelpDiagnostics = { appName: "Corvane", route: "/learn" };

function Harness({ onSubmit }: Pick<HelpFeedbackModalProps, "onSubmit">) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button onClick={() => setOpen(true)}>reopen</button>
      <HelpFeedbackModal
        open={open}
        onOpenChange={setOpen}
        diagnostics={DIAGNOSTICS}
        onSubmit={onSubmit}
      />
    </>
  );
}

function setup(onSubmit?: HelpFeedbackModalProps["onSubmit"]) {
  const user = userEvent.setup();
  render(<Harness onSubmit={onSubmit} />);
  return user;
}

const message = () => screen.getByPlaceholderText("Describe what happened…");
const sendButton = () => screen.getByTestId("help-feedback-send");

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("HelpFeedbackModal", () => {
  it("shows the form with the diagnostics, unknown for what is missing", () => {
    setup();
    expect(screen.getByRole("dialog", { name: "Help & feedback" })).toBeTruthy();
    const box = screen.getByTestId("help-diagnostics");
    expect(box.textContent).toContain("Attached automatically");
    expect(box.textContent).toMatch(/AppCorvane.*Versionunknown.*OSunknown.*Route\/learn/);
    expect(screen.getByRole("switch", { name: "Include a screenshot" })).toBeTruthy();
    expect(screen.getByRole("switch", { name: "Include recent logs" })).toBeTruthy();
    expect(sendButton().textContent).toBe("Send feedback");
  });

  it.each([
    ["nine characters inside spaces keep sending off", "   123456789   ", true],
    ["ten characters allow sending", "1234567890", false],
  ])("%s", async (_name, text, disabled) => {
    const user = setup();
    await user.type(message(), text);
    expect((sendButton() as HTMLButtonElement).disabled).toBe(disabled);
  });

  it("sends the trimmed submission; a failure keeps the message and Try again resends it", async () => {
    const answers: ((result: FeedbackResult) => void)[] = [];
    const onSubmit = vi.fn(
      (_s: FeedbackSubmission) => new Promise<FeedbackResult>((resolve) => answers.push(resolve)),
    );
    const user = setup(onSubmit);
    await user.type(message(), "  The export hangs.  ");
    await user.type(screen.getByPlaceholderText("you@example.com"), "   ");
    await user.click(screen.getByRole("switch", { name: "Include recent logs" }));
    await user.click(sendButton());

    expect(sendButton().textContent).toBe("Sending…");
    expect((sendButton() as HTMLButtonElement).disabled).toBe(true);
    expect(onSubmit.mock.calls[0]![0]).toEqual({
      category: "bug",
      message: "The export hangs.",
      diagnostics: DIAGNOSTICS,
      optIns: { includeScreenshot: false, includeLogs: true },
    });

    answers[0]!({ ok: false, error: "Too many submissions. Please try again later." });
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Too many submissions. Please try again later.",
    );
    expect((message() as HTMLTextAreaElement).value).toBe("  The export hangs.  ");
    expect(sendButton().textContent).toBe("Try again");

    await user.click(sendButton());
    expect(onSubmit).toHaveBeenCalledTimes(2);
    expect(onSubmit.mock.calls[1]![0].message).toBe("The export hangs.");
  });

  it.each([
    ["a result without an error", () => Promise.resolve({ ok: false } as FeedbackResult)],
    ["a rejected promise", () => Promise.reject(new Error("boom"))],
  ])("shows the fallback text for %s", async (_name, onSubmit) => {
    const user = setup(onSubmit);
    await user.type(message(), "Something broke badly.");
    await user.click(sendButton());
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Could not submit feedback. Please try again.",
    );
  });

  it("closes at once when the submit answers no promise, and resets on close", async () => {
    const onSubmit = vi.fn(() => undefined);
    const user = setup(onSubmit);
    await user.type(message(), "Something broke badly.");
    await user.click(sendButton());
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(screen.getByText("reopen"));
    expect((message() as HTMLTextAreaElement).value).toBe("");
  });

  it.each([
    ["an https address", true, "https://issues.example.com/7"],
    ["an http address", false, "http://issues.example.com/7"],
    ["a script address", false, "javascript:alert(1)"],
  ])("success with %s (link shown: %s)", async (_name, linked, issueUrl) => {
    const user = setup(() => Promise.resolve({ ok: true, issueUrl }));
    await user.type(message(), "Please add dark charts.");
    await user.click(sendButton());
    expect(await screen.findByRole("dialog", { name: "Thanks — we got it" })).toBeTruthy();
    expect(screen.getByText("We'll follow up if we need more detail.")).toBeTruthy();
    const link = screen.queryByRole("link", { name: "View your issue" });
    expect(link !== null).toBe(linked);
    if (link) {
      expect(link.getAttribute("href")).toBe(issueUrl);
      expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    }
    await user.click(screen.getByRole("button", { name: "Done" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(screen.getByText("reopen"));
    expect(screen.getByRole("dialog", { name: "Help & feedback" })).toBeTruthy();
  });

  it("opens the issue through the host inside the shell", async () => {
    const { invoke } = installFakeShell({ commands: { open_external_url: () => null } });
    const user = setup(() =>
      Promise.resolve({ ok: true, issueUrl: "https://issues.example.com/7" }),
    );
    await user.type(message(), "Please add dark charts.");
    await user.click(sendButton());
    await user.click(await screen.findByRole("link", { name: "View your issue" }));
    await waitFor(() =>
      expect(invoke).toHaveBeenCalledWith("open_external_url", {
        url: "https://issues.example.com/7",
      }),
    );
  });
});
