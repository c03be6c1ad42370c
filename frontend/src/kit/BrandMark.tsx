import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";

export interface BrandMarkProps extends Omit<ComponentPropsWithRef<"img">, "width" | "height"> {
  /** Width and height in pixels. */
  size?: number;
}

/** The maker's mark as a square, contained image; decorative unless `alt` says otherwise. */
export function BrandMark({
  src = "/brand-mark.png",
  size = 16,
  alt = "",
  style,
  className,
  ...rest
}: BrandMarkProps) {
  return (
    <img
      draggable={false}
      {...rest}
      src={src}
      alt={alt}
      width={size}
      height={size}
      aria-hidden={alt === "" ? true : rest["aria-hidden"]}
      className={cn("block shrink-0 object-contain", className)}
      style={{ width: size, height: size, ...style }}
    />
  );
}
