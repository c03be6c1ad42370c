import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryRouter, RouterProvider } from "react-router";
import { describe, expect, it } from "vitest";
import { NotFoundPage } from "./NotFoundPage.tsx";

describe("NotFoundPage", () => {
  it("says the page is missing and links back home", async () => {
    const router = createMemoryRouter(
      [
        { path: "/", element: <p>Home page</p> },
        { path: "*", element: <NotFoundPage /> },
      ],
      { initialEntries: ["/nowhere"] },
    );
    render(<RouterProvider router={router} />);
    expect(screen.getByText("404")).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Page not found");
    expect(screen.getByText("This page doesn’t exist or has moved.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("link", { name: "Back to Home" }));
    expect(await screen.findByText("Home page")).toBeInTheDocument();
  });
});
