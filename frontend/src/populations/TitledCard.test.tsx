import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TitledCard } from "./TitledCard.tsx";

describe("TitledCard", () => {
  it("puts the title and description in the header and the body's attributes on the body", () => {
    render(
      <TitledCard
        data-testid="card"
        title="Rows Seeded"
        description="Every table"
        body={{ className: "max-w-xs", "data-testid": "body" }}
      >
        <p>inside</p>
      </TitledCard>,
    );
    expect(screen.getByRole("heading", { level: 3 })).toHaveTextContent("Rows Seeded");
    expect(screen.getByText("Every table")).toHaveClass("mt-1");
    expect(screen.getByTestId("body")).toHaveClass("max-w-xs", "p-5", "pt-0");
    expect(screen.getByTestId("body")).toContainElement(screen.getByText("inside"));
    expect(screen.getByTestId("card")).toContainElement(screen.getByTestId("body"));
  });

  it("leaves the description out when there is none", () => {
    const { container } = render(<TitledCard title="Plain">x</TitledCard>);
    expect(container.querySelectorAll("p")).toHaveLength(0);
  });
});
