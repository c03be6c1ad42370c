import { afterEach, describe, expect, it } from "vitest";
import { createAppRouter } from "./router.ts";

afterEach(() => window.history.replaceState(null, "", "/"));

describe("createAppRouter", () => {
  it.each([
    ["/index.html", "/", ""],
    ["/index.html?x=1#top", "/", "?x=1"],
    ["/generate", "/generate", ""],
  ])("starts %s at %s, so no frame shows the opening page's name", (opened, pathname, search) => {
    window.history.replaceState(null, "", opened);
    const router = createAppRouter();
    expect(router.state.location.pathname).toBe(pathname);
    expect(router.state.location.search).toBe(search);
    router.dispose();
  });
});
