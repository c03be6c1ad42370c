import type { CSSProperties } from "react";
import { cn } from "./cn";

export interface BrandMarkProps {
  src?: string;
  size?: number;
  alt?: string;
  style?: CSSProperties;
  className?: string;
}

/** The maker's mark as a square, contained image; decorative unless `alt` says otherwise. */
export function BrandMark({
  src = "/brand-mark.png",
  size = 16,
  alt = "",
  style,
  className,
}: BrandMarkProps) {
  return (
    <img
      src={src}
      alt={alt}
      width={size}
      height={size}
      aria-hidden={alt === "" ? true : undefined}
      draggable={false}
      className={cn("block shrink-0 object-contain", className)}
      style={{ width: size, height: size, ...style }}
    />
  );
}
