import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { SUPPORT_ADDRESS, SupportLink } from "./SupportLink";

describe("SupportLink", () => {
  it.each([
    { subject: undefined, href: `mailto:${SUPPORT_ADDRESS}` },
    { subject: "", href: `mailto:${SUPPORT_ADDRESS}` },
    {
      subject: "Corvane: can't reach the Bridge & co",
      href:
        `mailto:${SUPPORT_ADDRESS}` +
        "?subject=Corvane%3A%20can't%20reach%20the%20Bridge%20%26%20co",
    },
  ])("links to $href", ({ subject, href }) => {
    render(<SupportLink subject={subject} />);
    expect(screen.getByRole("link", { name: "Report a problem" })).toHaveAttribute("href", href);
  });
});
