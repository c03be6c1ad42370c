import { Suspense } from "react";
import { Navigate, Outlet, type RouteObject } from "react-router";
import { AppShellWrapper } from "./AppShellWrapper.tsx";
import { NotFoundPage } from "../frame/errors/NotFoundPage.tsx";
import { RouteErrorPage } from "../frame/errors/RouteErrorPage.tsx";
import { FeatureSlots } from "./FeatureSlots.tsx";
import { PageFallback } from "./PageFallback.tsx";
import { PATHS } from "../shared/paths.ts";
import {
  AnalyticsDetailPage,
  AnalyticsPage,
  GeneratePage,
  HomePage,
  LearnPage,
  SeedPage,
  SettingsPage,
  SignInPage,
} from "./pages.ts";

function RootLayout() {
  return (
    <FeatureSlots>
      <AppShellWrapper>
        <Suspense fallback={<PageFallback />}>
          <Outlet />
        </Suspense>
      </AppShellWrapper>
    </FeatureSlots>
  );
}

const pages: RouteObject[] = [
  { path: PATHS.home, element: <HomePage /> },
  // The host opens the window on "index.html"; show it as the home route.
  { path: "/index.html", element: <Navigate to={PATHS.home} replace /> },
  { path: PATHS.signIn, element: <SignInPage /> },
  { path: PATHS.generate, element: <GeneratePage /> },
  { path: PATHS.seed, element: <SeedPage /> },
  { path: PATHS.learn, element: <LearnPage /> },
  { path: PATHS.analytics, element: <AnalyticsPage /> },
  { path: `${PATHS.analytics}/:id`, element: <AnalyticsDetailPage /> },
  { path: PATHS.settings, element: <SettingsPage /> },
  { path: "*", element: <NotFoundPage /> },
];

// The frame stays around every page; a page that fails, or whose script does not load, shows the
// error page inside it. Each pane of the frame keeps its own failure; should the frame itself
// fail, the error page fills the window with the way home.
export const routes: RouteObject[] = [
  {
    element: <RootLayout />,
    errorElement: <RouteErrorPage outsideFrame />,
    children: [{ errorElement: <RouteErrorPage />, children: pages }],
  },
];
