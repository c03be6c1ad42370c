import { lazyNamed } from "../kit/lazyNamed.ts";

// Every page is its own script, loaded when its route is first shown.
export const HomePage = lazyNamed(() => import("../pages/HomePage.tsx"), "HomePage");
export const SignInPage = lazyNamed(() => import("../pages/SignInPage.tsx"), "SignInPage");
export const GeneratePage = lazyNamed(() => import("../pages/GeneratePage.tsx"), "GeneratePage");
export const SeedPage = lazyNamed(() => import("../pages/SeedPage.tsx"), "SeedPage");
export const LearnPage = lazyNamed(() => import("../pages/LearnPage.tsx"), "LearnPage");
export const AnalyticsPage = lazyNamed(() => import("../pages/AnalyticsPage.tsx"), "AnalyticsPage");
export const AnalyticsDetailPage = lazyNamed(
  () => import("../pages/AnalyticsDetailPage.tsx"),
  "AnalyticsDetailPage",
);
export const SettingsPage = lazyNamed(() => import("../pages/SettingsPage.tsx"), "SettingsPage");
