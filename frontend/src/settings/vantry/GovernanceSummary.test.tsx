import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { ACCOUNT_SERVICE_HOST } from "../../host/config.ts";
import { GovernanceSummary } from "./GovernanceSummary.tsx";
import { settingsOf } from "./sectionFixtures.ts";

describe("GovernanceSummary", () => {
  it("shows a managed, signed state with its authority, revision and managed AI", () => {
    const revision = `rev-${"0123456789abcdef".repeat(16)}`;
    const policy = {
      managementMode: "managed",
      issuer: ACCOUNT_SERVICE_HOST,
      managedAiAvailable: true,
    };
    render(<GovernanceSummary settings={settingsOf([], policy, revision)} />);
    const section = screen.getByRole("region", { name: "Governance & provenance" });
    expect(section).toHaveAttribute("id", "vantry-governance");
    expect(screen.getByText("Aldrem account")).toBeInTheDocument();
    const code = screen.getByText(revision);
    expect(code.tagName).toBe("CODE");
    expect(code).toHaveAttribute("title", revision);
    expect(code).toHaveClass("truncate");
    expect(screen.getByText("Managed AI available")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("alerts when the policy is invalid and leaves out managed AI unless it is true", () => {
    const policy = { invalid: true, error: "Unknown key.", managedAiAvailable: "yes" };
    render(<GovernanceSummary settings={settingsOf([], policy)} />);
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Organization policy is invalid and Vantry has failed closed. Unknown key.",
    );
    expect(screen.queryByText("Managed AI available")).toBeNull();
    expect(screen.getByText("This device")).toBeInTheDocument();
  });
});
