import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, describe, expect, it, vi, type Mock } from "vitest";

import type { ShellGlobal } from "../../host/shellGlobals";
import { setWindowCloseGuard } from "./closeGuard";
import { stubResizeObserver } from "./testSupport";
import { WindowControls } from "./WindowControls";

beforeAll(stubResizeObserver);

afterEach(() => {
  delete window.__SHELL__;
  delete window.__SHELL_INTERNALS__;
  vi.restoreAllMocks();
});

function reportPlatform(platform: string, dataPlatform?: string) {
  vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
  if (dataPlatform !== undefined) {
    Object.defineProperty(navigator, "userAgentData", {
      configurable: true,
      get: () => ({ platform: dataPlatform }),
    });
  }
}

afterEach(() => {
  delete (navigator as Navigator & { userAgentData?: unknown }).userAgentData;
});

const OPERATIONS = ["minimize", "toggleMaximize", "close"] as const;

function fakeWindow(): Record<(typeof OPERATIONS)[number], Mock<() => Promise<unknown>>> {
  return {
    minimize: vi.fn(() => Promise.resolve()),
    toggleMaximize: vi.fn(() => Promise.resolve()),
    close: vi.fn(() => Promise.resolve()),
  };
}

describe("WindowControls visibility", () => {
  it.each([
    ["a plain browser", "Linux x86_64", undefined, "none", false, false],
    ["the shell on Linux", "Linux x86_64", undefined, "global", false, true],
    ["only the internal object", "Win32", undefined, "internals", false, true],
    ["the shell on a Mac", "MacIntel", undefined, "global", false, false],
    ["the shell on an iPad", "iPad", undefined, "global", false, false],
    ["a Mac reported through user agent data", "", "macOS", "global", false, false],
    ["forced on a Mac in a plain browser", "MacIntel", undefined, "none", true, true],
  ])("%s", (_case, platform, dataPlatform, objects, forceShow, shown) => {
    reportPlatform(platform, dataPlatform);
    if (objects === "global") window.__SHELL__ = {};
    if (objects === "internals") window.__SHELL_INTERNALS__ = {};
    render(<WindowControls forceShow={forceShow} />);
    expect(screen.queryByTestId("window-controls") !== null).toBe(shown);
  });

  it("labels the three buttons and turns its drag region off", () => {
    render(<WindowControls forceShow />);
    const group = screen.getByTestId("window-controls");
    expect(group).toHaveAttribute("data-shell-drag-region", "false");
    expect(screen.getByTestId("window-control-minimize")).toHaveAccessibleName("Minimize");
    expect(screen.getByTestId("window-control-maximize")).toHaveAccessibleName("Maximize");
    expect(screen.getByTestId("window-control-close")).toHaveAccessibleName("Close");
  });
});

describe("WindowControls operations", () => {
  it.each([
    ["window-control-minimize", "minimize"],
    ["window-control-maximize", "toggleMaximize"],
    ["window-control-close", "close"],
  ] as const)("%s calls %s on the current window", async (testId, operation) => {
    const current = fakeWindow();
    window.__SHELL__ = { window: { getCurrentWindow: () => current } };
    render(<WindowControls />);
    await userEvent.click(screen.getByTestId(testId));
    expect(current[operation]).toHaveBeenCalledTimes(1);
    for (const other of OPERATIONS.filter((o) => o !== operation)) {
      expect(current[other]).not.toHaveBeenCalled();
    }
  });

  it("falls back to the webview-window group when the window group offers nothing", async () => {
    const current = fakeWindow();
    const shell = {
      window: { getCurrentWindow: () => ({ label: "main" }) },
      webviewWindow: { getCurrentWebviewWindow: () => current },
    } as ShellGlobal;
    window.__SHELL__ = shell;
    render(<WindowControls />);
    await userEvent.click(screen.getByTestId("window-control-close"));
    expect(current.close).toHaveBeenCalledTimes(1);
  });

  it("ignores a refusal, a throwing accessor and a window lacking the operation", async () => {
    const refusing = fakeWindow();
    refusing.minimize.mockImplementation(() => Promise.reject(new Error("denied")));
    window.__SHELL__ = { window: { getCurrentWindow: () => refusing } };
    const { unmount } = render(<WindowControls />);
    await userEvent.click(screen.getByTestId("window-control-minimize"));
    expect(refusing.minimize).toHaveBeenCalled();
    unmount();

    const closeOnly = { close: vi.fn(() => Promise.resolve()) };
    window.__SHELL__ = {
      window: {
        getCurrentWindow: () => {
          throw new Error("no window");
        },
      },
      webviewWindow: { getCurrentWindow: () => closeOnly },
    };
    render(<WindowControls />);
    await userEvent.click(screen.getByTestId("window-control-maximize"));
    await userEvent.click(screen.getByTestId("window-control-close"));
    expect(closeOnly.close).toHaveBeenCalledTimes(1);
  });
});

describe("WindowControls close guard", () => {
  it.each([
    ["keeps the window when the guard says no", () => false, 0],
    ["closes once the guard agrees later", () => Promise.resolve(true), 1],
    ["closes when the guard fails", () => Promise.reject(new Error("broken")), 1],
  ])("%s", async (_name, guard, closes) => {
    const current = fakeWindow();
    window.__SHELL__ = { window: { getCurrentWindow: () => current } };
    const asked = vi.fn(guard);
    const remove = setWindowCloseGuard(asked);
    try {
      render(<WindowControls />);
      await userEvent.click(screen.getByTestId("window-control-minimize"));
      expect(asked).not.toHaveBeenCalled();
      await userEvent.click(screen.getByTestId("window-control-close"));
      expect(asked).toHaveBeenCalledTimes(1);
      expect(current.close).toHaveBeenCalledTimes(closes);
    } finally {
      remove();
    }
  });
});
