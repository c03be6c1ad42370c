import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import type { CorvaneWizardProps } from "./CorvaneWizard.tsx";
import { CorvanePane } from "./CorvanePane.tsx";

// The wizard's script arrives only when the test lets it.
const gate = vi.hoisted(() => {
  let release = () => {};
  const arrived = new Promise<void>((resolve) => (release = resolve));
  return { arrived, release: () => release() };
});

vi.mock("./CorvaneWizard.tsx", async () => {
  await gate.arrived;
  return {
    CorvaneWizard: (p: CorvaneWizardProps) => (
      <div>
        <p>wizard on step {p.step}</p>
        <button onClick={p.onClose}>wizard back</button>
      </div>
    ),
  };
});
vi.mock("../api.ts", () => ({
  getProgress: vi.fn(() => new Promise(() => undefined)),
}));

describe("the wizard's own script", () => {
  it("is fetched on the way to the wizard, which holds its place until it arrives", async () => {
    render(
      <MemoryRouter>
        <CorvanePane />
      </MemoryRouter>,
    );
    const start = screen.getByRole("button", { name: /New population/ });
    await userEvent.hover(start);
    await userEvent.click(start);
    expect(screen.getByTestId("wizard-fallback")).toBeInTheDocument();
    expect(screen.queryByText(/wizard on step/)).toBeNull();

    gate.release();
    expect(await screen.findByText("wizard on step 0")).toBeInTheDocument();
    expect(screen.queryByTestId("wizard-fallback")).toBeNull();

    // Shown again, it needs no wait.
    await userEvent.click(screen.getByRole("button", { name: "wizard back" }));
    await userEvent.click(screen.getByRole("button", { name: /New population/ }));
    expect(screen.getByText("wizard on step 0")).toBeInTheDocument();
  });
});
