import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import type { ThreadView } from "../host/threadViews.ts";
import { CopilotProviderBadge } from "./CopilotProviderBadge.tsx";
import { Header } from "./Header.tsx";
import { ApprovalLink, ContextPill, Pins, RunNotice } from "./HeaderParts.tsx";

const thread = (title: string): ThreadView => ({
  id: "t1",
  title,
  mode: "ask",
  archived: false,
  updatedAt: "2026-12-16T10:00:00Z",
  messages: [],
});

describe("Header", () => {
  it.each([
    [null, "Workspace assistant"],
    [thread("New thread"), "New conversation"],
    [thread("Seeding orders"), "Seeding orders"],
  ])("reads its subtitle for %j", (active, subtitle) => {
    render(
      <Header
        activeThread={active}
        settingsHref="#/s"
        onShowThreads={vi.fn()}
        onNewThread={vi.fn()}
        onClearCurrent={vi.fn()}
      />,
    );
    expect(screen.getByText(subtitle)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Close assistant" })).not.toBeInTheDocument();
  });

  it("routes its buttons, links the settings and warns of a degraded capability", () => {
    const calls = {
      onShowThreads: vi.fn(),
      onNewThread: vi.fn(),
      onClearCurrent: vi.fn(),
      onClose: vi.fn(),
    };
    render(
      <Header settingsHref="#/s" agentCapability={{ capable: true, degraded: true }} {...calls} />,
    );
    expect(screen.getByRole("link", { name: "Open AI settings" })).toHaveAttribute("href", "#/s");
    expect(screen.getByLabelText(/^Agent planning force-enabled/)).toHaveAttribute(
      "title",
      "Agent planning force-enabled below the recommended model capability — slow or unreliable runs possible. Configured in Settings → AI.",
    );
    for (const [label, call] of [
      ["Show threads", calls.onShowThreads],
      ["Start new thread", calls.onNewThread],
      ["Clear conversation", calls.onClearCurrent],
      ["Close assistant", calls.onClose],
    ] as const) {
      fireEvent.click(screen.getByRole("button", { name: label }));
      expect(call).toHaveBeenCalledTimes(1);
    }
  });
});

describe("ApprovalLink", () => {
  it.each([
    [undefined, "Approval policy: Advisory. Open AI settings.", false],
    [
      { approvalLabel: "Ask each step", reason: "Set by admin", managedByOrg: true },
      "Approval policy: Ask each step. Open AI settings.",
      true,
    ],
  ])("reads %j", (verdict, name, org) => {
    render(<ApprovalLink autonomyVerdict={verdict} settingsHref="#/s" />);
    const link = screen.getByRole("link", { name });
    expect(link).toHaveAttribute("href", "#/s");
    expect(screen.queryByText("Org") !== null).toBe(org);
    if (verdict) expect(link).toHaveAttribute("title", "Set by admin");
  });
});

describe("CopilotProviderBadge", () => {
  it.each([
    [undefined, "On-device · No PHI leaves this device"],
    [{ capable: true }, "On-device · No PHI leaves this device · run ready"],
    [
      { capable: true, degraded: true },
      "On-device · No PHI leaves this device · run ready (degraded)",
    ],
    [{ capable: false }, "On-device · No PHI leaves this device · run gated"],
  ])("with capability %j shows a health card on hover", (capability, text) => {
    render(
      <CopilotProviderBadge residency="on-device" healthHref="#/h" agentCapability={capability} />,
    );
    const badge = screen.getByText("On-device");
    fireEvent.mouseEnter(badge);
    expect(screen.getByRole("note")).toHaveTextContent(text);
    expect(screen.getByRole("link", { name: "Open AI Health →" })).toHaveAttribute("href", "#/h");
    fireEvent.mouseLeave(badge);
    expect(screen.queryByRole("note")).not.toBeInTheDocument();
  });

  it("shows the card on focus and hides it on blur; none without a health link", () => {
    const view = render(<CopilotProviderBadge residency="on-device" healthHref="#/h" />);
    fireEvent.focus(screen.getByText("On-device"));
    expect(screen.getByRole("note")).toBeInTheDocument();
    fireEvent.blur(screen.getByText("On-device"));
    expect(screen.queryByRole("note")).not.toBeInTheDocument();
    view.rerender(<CopilotProviderBadge residency="on-device" />);
    fireEvent.mouseEnter(screen.getByText("On-device"));
    expect(screen.queryByRole("note")).not.toBeInTheDocument();
    expect(screen.getByText("No PHI leaves this device")).toBeInTheDocument();
  });
});

describe("run notice, context and pins", () => {
  it("dismisses the run notice", () => {
    const onDismiss = vi.fn();
    render(<RunNotice text="Background run finished." onDismiss={onDismiss} />);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss run notice" }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it("expands the context to its rows and the pane's present fields", () => {
    render(
      <ContextPill
        context={{
          summary: "Corvane · Generate",
          ambientRows: [{ label: "route", value: "/generate" }],
          pane: {
            kind: "corvane/generate",
            data: {
              table: "users",
              columns: [1, 2, 3],
              ids: [7],
              shape: { a: "x".repeat(80) },
              empty: "",
              none: null,
            },
          },
        }}
      />,
    );
    expect(screen.queryByText("route")).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Corvane · Generate" }));
    expect(screen.getByText("/generate")).toBeInTheDocument();
    expect(screen.getByText("Context shared with Vantry")).toBeInTheDocument();
    expect(screen.getByText("users")).toBeInTheDocument();
    expect(screen.getByText("[3 items]")).toBeInTheDocument();
    expect(screen.getByText("[1 item]")).toBeInTheDocument();
    expect(
      screen.getByText(JSON.stringify({ a: "x".repeat(80) }).slice(0, 60)),
    ).toBeInTheDocument();
    expect(screen.queryByText("empty")).not.toBeInTheDocument();
    expect(screen.queryByText("none")).not.toBeInTheDocument();
  });

  it("shows no context pill without rows or pane", () => {
    const { container } = render(<ContextPill context={{ summary: "Corvane", ambientRows: [] }} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("removes a pin by its id", () => {
    const onRemove = vi.fn();
    render(
      <Pins
        pins={[{ id: "table:users", kind: "table", summary: "Table users (pii)" }]}
        onRemove={onRemove}
      />,
    );
    expect(screen.getByText("Table users (pii)")).toHaveAttribute("title", "Table users (pii)");
    fireEvent.click(screen.getByRole("button", { name: "Remove Table users (pii)" }));
    expect(onRemove).toHaveBeenCalledWith("table:users");
  });
});
