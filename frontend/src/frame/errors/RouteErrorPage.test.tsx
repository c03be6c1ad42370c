import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryRouter, Outlet, RouterProvider } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RouteErrorPage } from "./RouteErrorPage.tsx";

let failing = true;

function FlakyPage() {
  if (failing) throw new Error("page broke");
  return <p>Page content</p>;
}

function renderRoutes() {
  const router = createMemoryRouter(
    [
      {
        element: <Outlet />,
        errorElement: <RouteErrorPage />,
        children: [{ path: "/flaky", element: <FlakyPage /> }],
      },
    ],
    { initialEntries: ["/flaky?tab=2"] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

describe("RouteErrorPage", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    failing = true;
  });

  it("logs the error and renders the same page again on Try again", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const router = renderRoutes();
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong");
    expect(log).toHaveBeenCalledWith(
      "[route] the page failed",
      expect.objectContaining({ message: "page broke" }),
    );

    failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(await screen.findByText("Page content")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(router.state.location.pathname + router.state.location.search).toBe("/flaky?tab=2");
  });

  it("outside the frame, leads home as well", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const router = createMemoryRouter(
      [
        {
          element: <Outlet />,
          errorElement: <RouteErrorPage outsideFrame />,
          children: [
            { path: "/", element: <p>Home content</p> },
            { path: "/flaky", element: <FlakyPage /> },
          ],
        },
      ],
      { initialEntries: ["/flaky"] },
    );
    render(<RouterProvider router={router} />);
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong");
    expect(screen.getByRole("button", { name: "Try again" })).toBeVisible();
    await userEvent.click(screen.getByRole("link", { name: "Back to Home" }));
    expect(await screen.findByText("Home content")).toBeInTheDocument();
    expect(router.state.location.pathname).toBe("/");
  });
});
