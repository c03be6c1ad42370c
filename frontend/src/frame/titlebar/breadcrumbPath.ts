import type { BreadcrumbSegment } from "../types";

/** "seed-database" reads "Seed Database": parts capitalised, the rest of each part unchanged. */
export function labelFromPiece(piece: string): string {
  return piece
    .split("-")
    .filter((part) => part.length > 0)
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join(" ");
}

/** One segment per piece of the path, each pointing at the path up to and including it. */
export function breadcrumbFromPath(pathname: string): BreadcrumbSegment[] {
  const segments: BreadcrumbSegment[] = [];
  let href = "";
  for (const piece of pathname.split("/").filter((p) => p.length > 0)) {
    href = `${href}/${piece}`;
    segments.push({ href, label: labelFromPiece(piece) });
  }
  return segments;
}
