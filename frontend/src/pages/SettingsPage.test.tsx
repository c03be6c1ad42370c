import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { recordCorvaneCohortExport } from "../settings/valueHistory/corvaneValueHistory.ts";
import { SettingsPage } from "./SettingsPage.tsx";

describe("SettingsPage", () => {
  it("shows the product's value history under the display setting", () => {
    recordCorvaneCohortExport("hl7");
    render(<SettingsPage />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Settings");
    expect(screen.getByRole("switch", { name: "High contrast" })).toBeInTheDocument();
    expect(screen.getByText(/^Corvane keeps this content-free evidence/)).toBeInTheDocument();
    expect(screen.getByText("Synthetic cohort exported")).toBeInTheDocument();
  });
});
