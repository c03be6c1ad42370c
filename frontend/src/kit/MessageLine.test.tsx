import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { MessageLine } from "./MessageLine.tsx";

describe("MessageLine", () => {
  it.each([
    [null, undefined, null],
    ["Failed", undefined, "alert"],
    ["Saved", "status" as const, "status"],
  ])("shows %j with the role asked for (%s)", (message, role, shown) => {
    const { container } = render(<MessageLine message={message} role={role} />);
    if (shown === null) expect(container).toBeEmptyDOMElement();
    else expect(screen.getByRole(shown)).toHaveTextContent(message ?? "");
  });
});
