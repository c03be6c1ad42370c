import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "./fakeShell.ts";

// The platform word is computed once per page: load the module afresh per test.
async function loadPlatform() {
  vi.resetModules();
  return import("./platform.ts");
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("platform", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X) darwin-win", "macos"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit", "linux"],
  ])("reads %j as %s", async (ua, word) => {
    const { platformFromUserAgent } = await loadPlatform();
    expect(platformFromUserAgent(ua)).toBe(word);
  });

  it("answers web in a plain browser, with no os in the help diagnostics", async () => {
    const { isDesktopShell, useHelpDiagnostics } = await loadPlatform();
    expect(isDesktopShell()).toBe(false);
    const { result } = renderHook(() => useHelpDiagnostics({ appName: "Corvane", route: "/" }));
    await waitFor(() => expect(result.current).toEqual({ appName: "Corvane", route: "/" }));
  });

  it("carries the shell's version and the platform word inside the shell", async () => {
    vi.stubGlobal("navigator", { userAgent: "Mozilla/5.0 (X11; Linux x86_64)" });
    installFakeShell({ extra: { app: { getVersion: async () => "0.4.0" } } });
    const { usePlatform, useHelpDiagnostics } = await loadPlatform();
    const platform = renderHook(() => usePlatform());
    await waitFor(() => expect(platform.result.current).toBe("linux"));
    const { result } = renderHook(() => useHelpDiagnostics({ appName: "Corvane", route: "/seed" }));
    await waitFor(() =>
      expect(result.current).toEqual({
        appName: "Corvane",
        appVersion: "0.4.0",
        os: "linux",
        route: "/seed",
      }),
    );
  });
});
