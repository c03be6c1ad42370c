import { render } from "@testing-library/react";
import { Database } from "lucide-react";
import { describe, expect, it } from "vitest";

import { Icon, type IconSize } from "./Icon";

describe("Icon", () => {
  it.each([
    { size: "sm", pixels: "14", stroke: "1.75" },
    { size: "md", pixels: "16", stroke: "1.75" },
    { size: "lg", pixels: "20", stroke: "1.5" },
  ] as { size: IconSize; pixels: string; stroke: string }[])(
    "draws $size at $pixels px with stroke $stroke, hidden from assistive technology",
    ({ size, pixels, stroke }) => {
      const { container } = render(<Icon icon={Database} size={size} />);
      const svg = container.querySelector("svg")!;
      expect(svg).toHaveAttribute("width", pixels);
      expect(svg).toHaveAttribute("stroke-width", stroke);
      expect(svg).toHaveAttribute("aria-hidden", "true");
    },
  );

  it("lets the caller set the stroke and expose the icon", () => {
    const { container } = render(
      <Icon icon={Database} strokeWidth={2} aria-hidden={false} aria-label="Database" />,
    );
    const svg = container.querySelector("svg")!;
    expect(svg).toHaveAttribute("stroke-width", "2");
    expect(svg).toHaveAttribute("aria-hidden", "false");
  });
});
