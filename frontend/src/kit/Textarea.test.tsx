import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { Textarea } from "./Textarea";

describe("Textarea", () => {
  it.each([
    { name: "controlled value", props: { value: "hello", onChange: () => {} }, count: "5/120" },
    { name: "uncontrolled field", props: { defaultValue: "hello" }, count: "0/120" },
  ])("counts the value prop's length for a $name", ({ props, count }) => {
    render(<Textarea aria-label="Notes" showCharCount maxLength={120} {...props} />);
    expect(screen.getByText(count)).toBeInTheDocument();
  });

  it("shows no count without a maximum", () => {
    const { container } = render(<Textarea aria-label="Notes" showCharCount value="hi" readOnly />);
    expect(container.textContent).not.toContain("/");
  });

  describe("autoResize", () => {
    afterEach(() => {
      vi.restoreAllMocks();
    });

    it("fits its height to the content when shown and after every change", () => {
      const scrollHeight = vi
        .spyOn(HTMLTextAreaElement.prototype, "scrollHeight", "get")
        .mockReturnValue(96);
      const onChange = vi.fn();
      render(<Textarea aria-label="Notes" autoResize onChange={onChange} />);
      const field = screen.getByRole("textbox", { name: "Notes" });
      expect(field.style.height).toBe("96px");

      scrollHeight.mockReturnValue(140);
      fireEvent.change(field, { target: { value: "line\nline\nline" } });
      expect(onChange).toHaveBeenCalledTimes(1);
      expect(field.style.height).toBe("140px");
    });
  });
});
