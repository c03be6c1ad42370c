import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { StatusBar } from "./StatusBar.tsx";

describe("StatusBar", () => {
  const cases: [string, boolean, string, string][] = [
    ["online", false, "", "online"],
    ["online", true, "Bridge online", "online"],
    ["degraded", false, "Realtime offline", "degraded"],
    ["connecting", false, "Bridge connecting…", "connecting"],
    ["offline", false, "Bridge offline", "offline"],
    ["", false, "Bridge offline", "offline"],
    ["starting", true, "Bridge offline", "offline"],
  ];
  it.each(cases)("%j (showWhenHealthy %s) reads %j", (status, showWhenHealthy, label, shown) => {
    render(<StatusBar bridgeStatus={status} showWhenHealthy={showWhenHealthy} />);
    const indicator = screen.getByTestId("status-bar-bridge");
    expect(indicator).toHaveTextContent(label === "" ? /^$/ : label);
    expect(indicator).toHaveAttribute("data-status", shown);
  });

  it("prefers start and end over the left and right slots", () => {
    render(
      <StatusBar
        bridgeStatus="online"
        start="S"
        leftSlot="L"
        centerSlot="C"
        end="E"
        rightSlot="R"
      />,
    );
    expect(screen.getByTestId("status-bar-start")).toHaveTextContent(/^S$/);
    expect(screen.getByTestId("status-bar-end")).toHaveTextContent(/^E$/);
    expect(screen.getByTestId("status-bar")).toHaveTextContent("C");
  });
});
