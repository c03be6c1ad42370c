import { act, render, screen } from "@testing-library/react";
import { useEffect, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { CopilotOutlet, KeptCopilot } from "./keptCopilot.tsx";

const host = vi.hoisted(() => ({ drawn: 0, made: 0, started: 0, ended: 0 }));

// A host that counts its drawings, its mounts and its effects (the reads it would send).
vi.mock("../assistant/host/CopilotHost.tsx", () => ({
  CopilotHost: () => {
    host.drawn += 1;
    useState(() => (host.made += 1));
    useEffect(() => {
      host.started += 1;
      return () => void (host.ended += 1);
    }, []);
    return <section aria-label="Vantry">copilot</section>;
  },
}));

const close = () => undefined;

function Frame({ open }: { open: boolean }) {
  return (
    <>
      <aside data-testid="panel">{open && <CopilotOutlet />}</aside>
      <KeptCopilot open={open} onClose={close} />
    </>
  );
}

describe("KeptCopilot", () => {
  it("draws the host while the page is idle, shows that drawing on open, and starts afresh after a close", async () => {
    const view = render(<Frame open={false} />);
    await vi.waitFor(() => expect(host.drawn).toBeGreaterThan(0));
    // Drawn ahead, out of the document, with nothing started.
    expect(screen.queryByRole("region", { name: "Vantry" })).toBeNull();
    expect(host).toMatchObject({ made: 1, started: 0 });

    // A change of the frame does not draw it again.
    const drawnAhead = host.drawn;
    view.rerender(<Frame open={false} />);
    expect(host.drawn).toBe(drawnAhead);

    view.rerender(<Frame open />);
    expect(screen.getByTestId("panel")).toContainElement(
      screen.getByRole("region", { name: "Vantry" }),
    );
    // Shown as it was drawn, not made again.
    expect(host).toMatchObject({ made: 1, started: 1, ended: 0 });

    // A close ends the host shown, as an unmount did; the next one is drawn ahead.
    view.rerender(<Frame open={false} />);
    await act(() => Promise.resolve());
    expect(screen.queryByRole("region", { name: "Vantry" })).toBeNull();
    expect(host).toMatchObject({ made: 2, started: 1, ended: 1 });
    view.rerender(<Frame open />);
    expect(screen.getByRole("region", { name: "Vantry" })).toBeInTheDocument();
    expect(host).toMatchObject({ made: 2, started: 2 });
  });
});
