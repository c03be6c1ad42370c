import { createBrowserRouter } from "react-router";
import { routes } from "./routes.tsx";

const OPENING_PAGE = /\/index\.html$/;

/** The window opens on "index.html": the address is the home route from the first frame on. */
function replaceOpeningPage(): void {
  const { pathname, search, hash } = window.location;
  if (!OPENING_PAGE.test(pathname)) return;
  window.history.replaceState(
    window.history.state,
    "",
    pathname.replace(OPENING_PAGE, "/") + search + hash,
  );
}

export function createAppRouter() {
  replaceOpeningPage();
  return createBrowserRouter(routes);
}
