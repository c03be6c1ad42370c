import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invalidateBridgeBase, resolveBridgeBase } from "../bridge/base.ts";
import { installFakeShell } from "../host/fakeShell.ts";
import { failureText } from "./answerText.ts";
import { SampleSchemaPanel } from "./schema/SampleSchemaPanel.tsx";

const MALFORMED = { success: false, error: { code: "MALFORMED_RESPONSE", message: "HTTP 502" } };

// The texts for an unreachable Bridge name the port the page resolved, not a fixed one.
describe("the unreachable Bridge's port", () => {
  beforeEach(() => invalidateBridgeBase());
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["the fallback when the host names none", null, "5102"],
    ["the port the host reported", { mode: "sidecar", apiBase: "http://127.0.0.1:49152" }, "49152"],
  ])("names %s", async (_name, connection, port) => {
    installFakeShell({ commands: { get_bridge_connection: () => connection } });
    await resolveBridgeBase();
    expect(failureText(MALFORMED, "Failed")).toBe(
      `Cannot reach Bridge API. Is it running on :${port}?`,
    );
    render(<SampleSchemaPanel library={[]} loading={false} loadingName={null} onPick={vi.fn()} />);
    const empty = `No bundled schemas available. Check that the Bridge is running on :${port}.`;
    expect(screen.getByText(empty)).toBeInTheDocument();
  });

  it("keeps the port of the last resolved base after a failed request dropped it", async () => {
    const connection = { mode: "sidecar", apiBase: "http://127.0.0.1:49160" };
    installFakeShell({ commands: { get_bridge_connection: () => connection } });
    await resolveBridgeBase();
    invalidateBridgeBase();
    expect(failureText(MALFORMED, "Failed")).toContain(":49160?");
  });
});
