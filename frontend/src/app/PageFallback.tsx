import { Skeleton } from "../kit/Skeleton.tsx";

/** What the page area shows while a page's script loads. */
export function PageFallback() {
  return (
    <div data-testid="page-fallback" className="flex flex-col gap-desktop-md p-desktop-lg">
      <Skeleton width="30%" height={20} aria-label="Loading page" />
      <Skeleton height={96} aria-label="Loading page" />
    </div>
  );
}
