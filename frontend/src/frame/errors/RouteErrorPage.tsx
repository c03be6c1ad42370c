import { useEffect } from "react";
import { useLocation, useNavigate, useRouteError } from "react-router";
import { ErrorState } from "./ErrorState.tsx";

/**
 * The router's error element. "Try again" navigates to the current location again: the router's
 * error boundary clears its error when the location changes, so the page renders anew.
 */
export function RouteErrorPage() {
  const error = useRouteError();
  const navigate = useNavigate();
  const location = useLocation();

  useEffect(() => {
    console.error("[route] the page failed", error);
  }, [error]);

  const retry = () => {
    const { pathname, search, hash, state } = location;
    void navigate({ pathname, search, hash }, { replace: true, state });
  };

  return <ErrorState onRetry={retry} />;
}
