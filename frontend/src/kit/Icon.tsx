import type { LucideIcon, LucideProps } from "lucide-react";

export type IconSize = "sm" | "md" | "lg";

export interface IconProps extends Omit<LucideProps, "size"> {
  icon: LucideIcon;
  size?: IconSize;
}

const PIXELS: Record<IconSize, number> = { sm: 14, md: 16, lg: 20 };
const STROKES: Record<IconSize, number> = { sm: 1.75, md: 1.75, lg: 1.5 };

/** An icon of the icon set at one of the kit's three sizes, hidden from assistive technology. */
export function Icon({
  icon: Glyph,
  size = "md",
  strokeWidth,
  "aria-hidden": ariaHidden = true,
  ...rest
}: IconProps) {
  return (
    <Glyph
      {...rest}
      size={PIXELS[size]}
      strokeWidth={strokeWidth ?? STROKES[size]}
      aria-hidden={ariaHidden}
    />
  );
}
