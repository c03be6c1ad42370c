import { Suspense } from "react";
import { Navigate, Outlet, type RouteObject } from "react-router";
import { AppShellWrapper } from "../frame/AppShellWrapper.tsx";
import { NotFoundPage } from "../frame/errors/NotFoundPage.tsx";
import { RouteErrorPage } from "../frame/errors/RouteErrorPage.tsx";
import { PageFallback } from "./PageFallback.tsx";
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
    <AppShellWrapper>
      <Suspense fallback={<PageFallback />}>
        <Outlet />
      </Suspense>
    </AppShellWrapper>
  );
}

const pages: RouteObject[] = [
  { path: "/", element: <HomePage /> },
  // The host opens the window on "index.html"; show it as the home route.
  { path: "/index.html", element: <Navigate to="/" replace /> },
  { path: "/sign-in", element: <SignInPage /> },
  { path: "/generate", element: <GeneratePage /> },
  { path: "/seed", element: <SeedPage /> },
  { path: "/learn", element: <LearnPage /> },
  { path: "/analytics", element: <AnalyticsPage /> },
  { path: "/analytics/:id", element: <AnalyticsDetailPage /> },
  { path: "/settings", element: <SettingsPage /> },
  { path: "*", element: <NotFoundPage /> },
];

// The frame stays around every page; a page that fails, or whose script does not load, shows the
// error page inside it.
export const routes: RouteObject[] = [
  {
    element: <RootLayout />,
    children: [{ errorElement: <RouteErrorPage />, children: pages }],
  },
];
