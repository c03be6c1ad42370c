import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ErrorState } from "./ErrorState.tsx";

function supportSubject(): string {
  const href = screen.getByRole("link", { name: "Report a problem" }).getAttribute("href") ?? "";
  return decodeURIComponent(href.split("subject=")[1] ?? "");
}

describe("ErrorState", () => {
  it("announces the defaults without actions and reports under its title", () => {
    render(<ErrorState />);
    const alert = screen.getByRole("alert");
    expect(screen.getByRole("heading")).toHaveTextContent("Something went wrong");
    expect(alert).toHaveTextContent(
      "An unexpected error interrupted this view. Your data is safe — try again.",
    );
    expect(screen.queryAllByRole("button")).toEqual([]);
    expect(supportSubject()).toBe("Something went wrong");
  });

  it("offers the retry label and Copy diagnostics when given the actions", async () => {
    const onRetry = vi.fn();
    const onCopyDiagnostics = vi.fn();
    render(
      <ErrorState
        title="Assistant failed"
        retryLabel="Reload panel"
        onRetry={onRetry}
        onCopyDiagnostics={onCopyDiagnostics}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Reload panel" }));
    await userEvent.click(screen.getByRole("button", { name: "Copy diagnostics" }));
    expect(onRetry).toHaveBeenCalledOnce();
    expect(onCopyDiagnostics).toHaveBeenCalledOnce();
    expect(supportSubject()).toBe("Assistant failed");
  });
});
