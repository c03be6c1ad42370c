import { useEffect } from "react";
import { useLocation, useNavigate, useRouteError } from "react-router";
import { reloadPage } from "../../host/reload.ts";
import { ChunkLoadError } from "../../kit/lazyNamed.ts";
import { ErrorState } from "./ErrorState.tsx";
import { HomeLink } from "./HomeLink.tsx";

/**
 * The router's error element. "Try again" navigates to the current location again: the router's
 * error boundary clears its error when the location changes, so the page renders anew. A page
 * whose script did not load is kept failed by its loader, so there it loads the window again.
 * `outsideFrame`: the frame itself failed, so the page fills the window and offers the way home.
 */
export function RouteErrorPage({ outsideFrame = false }: { outsideFrame?: boolean }) {
  const error = useRouteError();
  const navigate = useNavigate();
  const location = useLocation();

  useEffect(() => {
    console.error(outsideFrame ? "[route] the frame failed" : "[route] the page failed", error);
  }, [error, outsideFrame]);

  const retry = () => {
    if (error instanceof ChunkLoadError) {
      reloadPage();
      return;
    }
    const { pathname, search, hash, state } = location;
    void navigate({ pathname, search, hash }, { replace: true, state });
  };

  if (!outsideFrame) return <ErrorState onRetry={retry} />;
  return (
    <div className="flex h-dvh w-full items-center justify-center bg-surface text-text-primary">
      <ErrorState onRetry={retry}>
        <HomeLink />
      </ErrorState>
    </div>
  );
}
