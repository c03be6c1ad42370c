import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryRouter, RouterProvider } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { reloadPage } from "../host/reload.ts";
import { lazyNamed } from "../kit/lazyNamed.ts";
import { routes } from "./routes.tsx";

// Two pages whose scripts never arrive: one still loading, one that failed to load.
vi.mock("./pages.ts", async (original) => ({
  ...(await original<typeof import("./pages.ts")>()),
  LearnPage: lazyNamed(() => new Promise<never>(() => undefined), "LearnPage"),
  SeedPage: lazyNamed(
    () => Promise.reject(new TypeError("Failed to fetch dynamically imported module")),
    "SeedPage",
  ),
}));
vi.mock("../host/reload.ts", () => ({ reloadPage: vi.fn() }));

function renderAt(path: string) {
  render(<RouterProvider router={createMemoryRouter(routes, { initialEntries: [path] })} />);
}

describe("pages loaded on demand", () => {
  it("shows a light placeholder inside the frame while a page's script loads", () => {
    renderAt("/learn");
    expect(screen.getByTestId("app-shell")).toBeInTheDocument();
    expect(screen.getByTestId("page-fallback")).toBeInTheDocument();
  });

  it("shows the error page inside the frame when a page's script fails, and reloads", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderAt("/seed");
    const heading = await screen.findByRole(
      "heading",
      { name: "Something went wrong" },
      { timeout: 10_000 },
    );
    expect(screen.getByTestId("app-shell-main")).toContainElement(heading);
    expect(screen.getByTestId("app-shell")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });
});
