import { Navigate, Outlet, type RouteObject } from "react-router";
import { AppShellWrapper } from "../frame/AppShellWrapper.tsx";
import { NotFoundPage } from "../frame/errors/NotFoundPage.tsx";
import { RouteErrorPage } from "../frame/errors/RouteErrorPage.tsx";
import { AnalyticsDetailPage } from "../pages/AnalyticsDetailPage.tsx";
import { AnalyticsPage } from "../pages/AnalyticsPage.tsx";
import { GeneratePage } from "../pages/GeneratePage.tsx";
import { HomePage } from "../pages/HomePage.tsx";
import { LearnPage } from "../pages/LearnPage.tsx";
import { SeedPage } from "../pages/SeedPage.tsx";
import { SettingsPage } from "../pages/SettingsPage.tsx";
import { SignInPage } from "../pages/SignInPage.tsx";

function RootLayout() {
  return (
    <AppShellWrapper>
      <Outlet />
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

// The frame stays around every page; a page that fails shows the error page inside it.
export const routes: RouteObject[] = [
  {
    element: <RootLayout />,
    children: [{ errorElement: <RouteErrorPage />, children: pages }],
  },
];
