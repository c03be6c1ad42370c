import { render, screen } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { HEALTH_PATH, STATUS_POLL_MS } from "../bridge/constants.ts";
import { routes } from "./routes.tsx";

// The frame shows the Bridge's status, and so do the /generate and /settings pages: they read the
// one poller of the window, so the health endpoint is asked at one rate whatever is shown.

beforeAll(async () => {
  await Promise.all(["GeneratePage", "SettingsPage"].map((page) => import(`../pages/${page}.tsx`)));
}, 60_000);

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** A Bridge that answers every request; the health probes are counted. */
function stubBridge() {
  const probes: string[] = [];
  vi.stubGlobal("fetch", (url: string) => {
    if (url.endsWith(HEALTH_PATH)) {
      probes.push(url);
      return Promise.resolve(new Response(null, { status: 204 }));
    }
    return Promise.resolve(new Response('{"success":true,"data":[]}'));
  });
  return probes;
}

describe("the Bridge's status while a page shows it", () => {
  // What each page shows of an online Bridge.
  const generateEnabled = () =>
    expect(screen.getByRole("button", { name: "Generate Population" })).toBeEnabled();
  const connectionOnline = () =>
    expect(screen.getByTestId("settings-connection")).toHaveAttribute("data-status", "online");

  it.each([
    ["/generate", "Population Generator", generateEnabled],
    ["/settings?tab=connection", "Settings", connectionOnline],
  ])("%s: the health endpoint is probed once a period", async (path, heading, showsOnline) => {
    // Only the poller's rhythm is faked: the pages load and render as usual.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const probes = stubBridge();
    render(<RouterProvider router={createMemoryRouter(routes, { initialEntries: [path] })} />);
    expect(await screen.findByRole("heading", { level: 1 }, { timeout: 10_000 })).toHaveTextContent(
      heading,
    );
    const first = probes.length;
    await vi.advanceTimersByTimeAsync(3 * STATUS_POLL_MS);
    expect(first).toBe(1);
    expect(probes).toHaveLength(1 + 3);
    showsOnline();
  });
});
