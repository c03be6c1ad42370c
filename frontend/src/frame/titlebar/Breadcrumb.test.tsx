import { render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";

import { Breadcrumb } from "./Breadcrumb";

function TestLink({ href, children }: { href: string; children?: ReactNode }) {
  return (
    <a href={href} data-router-link="true">
      {children}
    </a>
  );
}

describe("Breadcrumb", () => {
  it("links every segment but the last, which is the current page", () => {
    render(<Breadcrumb pathname="/generate/seed-database" />);
    const nav = screen.getByRole("navigation", { name: "Breadcrumb" });
    expect(within(nav).getByRole("list")).toBeInTheDocument();
    expect(within(nav).getByRole("link", { name: "Generate" })).toHaveAttribute(
      "href",
      "/generate",
    );
    expect(within(nav).queryByRole("link", { name: "Seed Database" })).toBeNull();
    expect(within(nav).getByText("Seed Database")).toHaveAttribute("aria-current", "page");
  });

  it("goes through the given link component", () => {
    render(<Breadcrumb pathname="/a/b/c" LinkComponent={TestLink} />);
    const links = screen.getAllByRole("link");
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["/a", "/a/b"]);
    for (const link of links) expect(link).toHaveAttribute("data-router-link", "true");
  });

  it("prefers the given segments and renders nothing without any", () => {
    const { rerender } = render(
      <Breadcrumb pathname="/ignored" segments={[{ href: "/x", label: "Given" }]} />,
    );
    expect(screen.getByText("Given")).toHaveAttribute("aria-current", "page");
    expect(screen.queryByText("Ignored")).toBeNull();

    rerender(<Breadcrumb pathname="/" />);
    expect(screen.queryByTestId("breadcrumb")).toBeNull();
  });
});
