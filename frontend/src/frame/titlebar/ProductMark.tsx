import type { CSSProperties, ReactNode } from "react";

import { cn } from "../../kit/cn";
import type { ProductAccentName, ProductKey } from "../types";

/** The product each accent stands for. */
export const PRODUCT_BY_ACCENT: Record<ProductAccentName, ProductKey> = {
  amber: "tessilo",
  mint: "corvane",
  cyan: "gravik",
  violet: "dunmere",
  slate: "hollart",
  citron: "quibrel",
};

/** The product of an accent name; undefined for a name that stands for none. */
export function productForAccent(accent: string): ProductKey | undefined {
  return Object.prototype.hasOwnProperty.call(PRODUCT_BY_ACCENT, accent)
    ? PRODUCT_BY_ACCENT[accent as ProductAccentName]
    : undefined;
}

const LINE = {
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 1.75,
  strokeLinecap: "round",
  strokeLinejoin: "round",
} as const;

function Dot({ x, y }: { x: number; y: number }) {
  return <circle cx={x} cy={y} r={2} fill="currentColor" />;
}

// Line drawings on a 24-unit grid.
const DRAWINGS: Record<ProductKey, ReactNode> = {
  corvane: (
    <>
      <polyline points="5,8 12,16 19,8" {...LINE} />
      <Dot x={5} y={8} />
      <Dot x={12} y={16} />
      <Dot x={19} y={8} />
    </>
  ),
  tessilo: (
    <>
      <rect x={4} y={4} width={9} height={9} rx={1.5} {...LINE} />
      <rect x={11} y={11} width={9} height={9} rx={1.5} {...LINE} />
    </>
  ),
  gravik: <path d="M4 6h16M7 10l5 8 5-8" {...LINE} />,
  dunmere: <path d="M3 9.5c3-3 6 3 9 0s6 3 9 0M3 15.5c3-3 6 3 9 0s6 3 9 0" {...LINE} />,
  hollart: <path d="M5 19v-8a7 7 0 0 1 14 0v8M9.5 19v-5h5v5" {...LINE} />,
  quibrel: (
    <>
      <circle cx={11} cy={11} r={6} {...LINE} />
      <path d="M15 15l4.5 4.5" {...LINE} />
    </>
  ),
};

export interface ProductMarkProps {
  product?: ProductKey | (string & {});
  size?: number;
  className?: string;
  style?: CSSProperties;
}

/** A product's line-art mark in the current text colour; an empty image for an unknown key. */
export function ProductMark({ product, size = 20, className, style }: ProductMarkProps) {
  const drawing =
    product !== undefined && Object.prototype.hasOwnProperty.call(DRAWINGS, product)
      ? DRAWINGS[product as ProductKey]
      : null;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      aria-hidden="true"
      focusable="false"
      data-testid="product-mark"
      data-product={product}
      className={cn("block shrink-0", className)}
      style={style}
    >
      {drawing}
    </svg>
  );
}
