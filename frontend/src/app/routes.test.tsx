import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { JobProgress } from "../shared/population/types.ts";
import { RUN_OUTPUT_TAB_ID } from "./dockForJob.ts";
import { routes } from "./routes.tsx";

// Pages load on demand: have their modules ready so that a test waits only for the render.
beforeAll(async () => {
  await Promise.all(
    ["HomePage", "SignInPage", "GeneratePage", "SeedPage", "LearnPage", "AnalyticsPage"]
      .concat(["AnalyticsDetailPage", "SettingsPage"])
      .map((page) => import(`../pages/${page}.tsx`)),
  );
}, 60_000);

// A page renders once its script has loaded, which a busy machine can delay.
const findHeading = () => screen.findByRole("heading", { level: 1 }, { timeout: 10_000 });

function renderAt(path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  return router;
}

describe("routes", () => {
  it.each([
    ["/", "Corvane"],
    ["/sign-in", "Corvane by Aldrem Health"],
    ["/generate", "Population Generator"],
    ["/seed", "Database Seeding"],
    ["/learn", "Learn"],
    ["/analytics", "Analytics"],
    ["/settings", "Settings"],
    ["/settings/", "Settings"],
    ["/settings?tab=ai#top", "Settings"],
  ])("%s shows the heading %s", async (path, heading) => {
    renderAt(path);
    expect(await findHeading()).toHaveTextContent(heading);
  });

  it.each([
    ["/analytics/42", "42"],
    ["/analytics/job%20a", "job a"],
    ["/analytics/_", "_"],
  ])("%s shows the job id %s", async (path, id) => {
    renderAt(path);
    expect(await findHeading()).toHaveTextContent("Analytics");
    expect(screen.getByTestId("analytics-job-id")).toHaveTextContent(id, {
      normalizeWhitespace: false,
    });
  });

  it.each(["/does-not-exist", "/analytics/42/extra", "/settings-x", "/index.htm"])(
    "%s shows the not-found page",
    (path) => {
      renderAt(path);
      expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Page not found");
    },
  );

  it("takes /index.html, where the window opens, to the home route", async () => {
    const router = renderAt("/index.html?x=1");
    expect(await findHeading()).toHaveTextContent("Corvane");
    expect(router.state.location.pathname).toBe("/");
  });

  it("leads from the not-found page back to home", async () => {
    const router = renderAt("/nowhere");
    await userEvent.click(screen.getByRole("link", { name: "Back to Home" }));
    expect(router.state.location.pathname).toBe("/");
    expect(await findHeading()).toHaveTextContent("Corvane");
  });
});

describe("a pane that fails", () => {
  beforeEach(() => {
    kvStore.set(STORAGE_KEYS.bottomDock, {
      open: true,
      activeTabId: RUN_OUTPUT_TAB_ID,
      height: 240,
    });
    // A job progress without its status, as the Bridge's answer once reached the store unchecked.
    const progress = { progressPercent: 10, generatedCount: 1, totalCount: 10 };
    useCorvaneStore.setState({ activeJobId: "j-7", jobProgress: progress as JobProgress });
    vi.stubGlobal("fetch", () => Promise.reject(new TypeError("no Bridge")));
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    useCorvaneStore.setState({ activeJobId: null, jobProgress: null });
    kvStore.remove(STORAGE_KEYS.bottomDock);
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("shows the error view in the dock, with the frame and the page around it", async () => {
    renderAt("/generate");
    expect(await findHeading()).toHaveTextContent("Population Generator");
    const dock = screen.getByTestId("bottom-dock-content");
    expect(within(dock).getByRole("alert")).toHaveTextContent("Something went wrong");
    expect(screen.getByTestId("activity-bar")).toBeVisible();
    expect(screen.getByTestId("status-bar")).toBeVisible();
    expect(screen.queryByText(/Unexpected Application Error/)).toBeNull();
  });
});
