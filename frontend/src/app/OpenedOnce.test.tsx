import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { lazyNamed } from "../kit/lazyNamed.ts";
import { OpenedOnce } from "./OpenedOnce.tsx";

function Dialog({ open }: { open: boolean }) {
  return <p>{open ? "dialog open" : "dialog closed"}</p>;
}
const loads = vi.fn(() => Promise.resolve({ Dialog }));
const LazyDialog = lazyNamed(loads, "Dialog");
const Failing = lazyNamed(
  () => Promise.reject<{ Dialog: typeof Dialog }>(new TypeError("Failed to fetch")),
  "Dialog",
);

describe("OpenedOnce", () => {
  it("loads the dialog on its first opening and keeps it mounted when it closes", async () => {
    const { rerender } = render(
      <OpenedOnce open={false}>
        <LazyDialog open={false} />
      </OpenedOnce>,
    );
    expect(loads).not.toHaveBeenCalled();
    rerender(
      <OpenedOnce open>
        <LazyDialog open />
      </OpenedOnce>,
    );
    expect(await screen.findByText("dialog open")).toBeInTheDocument();
    rerender(
      <OpenedOnce open={false}>
        <LazyDialog open={false} />
      </OpenedOnce>,
    );
    expect(screen.getByText("dialog closed")).toBeInTheDocument();
    expect(loads).toHaveBeenCalledTimes(1);
  });

  it("leaves the page as it is when the dialog's script fails to load", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    render(
      <div data-testid="page">
        <p>frame</p>
        <OpenedOnce open>
          <Failing open />
        </OpenedOnce>
      </div>,
    );
    // The boundary has caught the failure once React reports it.
    await vi.waitFor(() => expect(logged).toHaveBeenCalled());
    expect(screen.getByTestId("page")).toHaveTextContent(/^frame$/);
  });
});
