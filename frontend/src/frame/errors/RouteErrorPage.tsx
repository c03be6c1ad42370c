import { useEffect } from "react";
import { useLocation, useNavigate, useRouteError } from "react-router";
import { reloadPage } from "../../host/reload.ts";
import { ChunkLoadError } from "../../kit/lazyNamed.ts";
import { ErrorState } from "./ErrorState.tsx";

/**
 * The router's error element. "Try again" navigates to the current location again: the router's
 * error boundary clears its error when the location changes, so the page renders anew. A page
 * whose script did not load is kept failed by its loader, so there it loads the window again.
 */
export function RouteErrorPage() {
  const error = useRouteError();
  const navigate = useNavigate();
  const location = useLocation();

  useEffect(() => {
    console.error("[route] the page failed", error);
  }, [error]);

  const retry = () => {
    if (error instanceof ChunkLoadError) {
      reloadPage();
      return;
    }
    const { pathname, search, hash, state } = location;
    void navigate({ pathname, search, hash }, { replace: true, state });
  };

  return <ErrorState onRetry={retry} />;
}
