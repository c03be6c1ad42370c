import { createContext, useContext, type ReactNode } from "react";

const ProductAccentContext = createContext<string | null>(null);

/** Passes the product accent name (for example "mint") down to the kit's dialogs. */
export function ProductAccentProvider({
  accent,
  children,
}: {
  accent: string;
  children: ReactNode;
}) {
  return <ProductAccentContext.Provider value={accent}>{children}</ProductAccentContext.Provider>;
}

/** The accent given by the nearest `ProductAccentProvider`, or null outside one. */
export function useProductAccent(): string | null {
  return useContext(ProductAccentContext);
}
