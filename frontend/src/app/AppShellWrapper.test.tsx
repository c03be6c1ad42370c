import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { isValidElement, type ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { AppShellProps } from "../frame/types.ts";

const mocks = vi.hoisted(() => ({
  shellProps: { current: null as AppShellProps | null },
  bridge: { bridgeStatus: "online" as string, port: 5123, retry: () => {}, baseUrl: "" },
  capture: vi.fn(async (_record: unknown) => true),
  invokeCommand: vi.fn(async (_command: string) => true),
}));

// A light frame: keeps its inputs for the tests and registers the dock chord like the real one.
vi.mock("../frame/shell/AppShell.tsx", async () => {
  const { useState } = await import("react");
  const { useChord } = await import("../kit/index.ts");
  return {
    AppShell: (props: AppShellProps) => {
      mocks.shellProps.current = props;
      const [dockOpen, setDockOpen] = useState(false);
      useChord({
        chord: "ctrl+j",
        label: "Toggle bottom dock",
        scope: "global",
        testId: "toggle-dock",
        handler: () => setDockOpen((open) => !open),
      });
      return (
        <div data-testid="app-shell" data-dock-open={String(dockOpen)}>
          {props.children}
          {props.rightPanelVisible && (
            <aside data-testid="right-panel">{props.rightPanelSlot}</aside>
          )}
        </div>
      );
    },
  };
});
vi.mock("../bridge/useBridgeStatus.ts", () => ({ useBridgeStatus: () => mocks.bridge }));
vi.mock("../bridge/diagnostics.ts", async (original) => ({
  ...(await original<typeof import("../bridge/diagnostics.ts")>()),
  captureBridgeDiagnostics: mocks.capture,
}));
vi.mock("../host/invoke.ts", async (original) => ({
  ...(await original<typeof import("../host/invoke.ts")>()),
  shellInvokeCommand: mocks.invokeCommand,
}));
vi.mock("./SchemaStatusChip.tsx", () => ({ SchemaStatusChip: () => null }));

import { AppShellWrapper } from "./AppShellWrapper.tsx";
import { useCopilotUiStore } from "../assistant/copilot/copilotUiStore.ts";
import { NAVIGATION_SECTIONS } from "../frame/navigation.ts";
import { useOnboardingStore } from "../shared/onboarding/onboardingStore.ts";
import { RunOutputPanel } from "../populations/generate/RunOutputPanel.tsx";
import { Configurator } from "../populations/generate/Configurator.tsx";
import { GenerateStep } from "../populations/generate/GenerateStep.tsx";
import { useAiStore } from "../assistant/store/useAiStore.ts";
import { requestWindowClose } from "../frame/titlebar/closeGuard.ts";

function Where() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function renderWrapper(at = "/learn") {
  render(
    <MemoryRouter initialEntries={[at]}>
      <AppShellWrapper>
        <Where />
      </AppShellWrapper>
    </MemoryRouter>,
  );
}

function shell(): AppShellProps {
  if (mocks.shellProps.current === null) throw new Error("the frame did not render");
  return mocks.shellProps.current;
}

const where = () => screen.getByTestId("where").textContent;
/** The router navigates in a transition, which may commit after the click has resolved. */
const arrivedAt = (route: string) => waitFor(() => expect(where()).toBe(route));
const press = (key: string, modifiers: Partial<KeyboardEventInit> = {}) =>
  act(() => {
    fireEvent.keyDown(window, { key, ...modifiers });
  });

let clipboardWrite = vi.fn(async (_text: string) => {});

beforeAll(() => {
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: (text: string) => clipboardWrite(text) },
  });
});

beforeEach(() => {
  mocks.shellProps.current = null;
  mocks.bridge.bridgeStatus = "online";
  mocks.capture.mockClear();
  mocks.invokeCommand.mockReset();
  clipboardWrite = vi.fn(async () => {});
  kvStore.remove(STORAGE_KEYS.copilotOpen);
  useCopilotUiStore.setState({ open: false });
  useCorvaneStore.setState({
    activeJobId: null,
    generationConfig: { count: 100, format: "sql" },
    shownGeneration: null,
  });
  vi.spyOn(navigator, "platform", "get").mockReturnValue("Linux x86_64");
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("AppShellWrapper chords", () => {
  // The cheatsheet's own script, made ready once: each test then waits only for its opening.
  beforeAll(() => import("../kit/chords/ShortcutCheatsheet.tsx"));
  it.each([
    ["mod+g", "/generate", "g", { ctrlKey: true }],
    ["mod+g on Apple", "/generate", "g", { metaKey: true }],
    ["alt+s", "/seed", "s", { altKey: true }],
    ["alt+r", "/generate", "r", { altKey: true }],
  ])("%s navigates to %s", (_name, route, key, modifiers) => {
    renderWrapper();
    press(key, modifiers);
    expect(where()).toBe(route);
  });

  it("registers before the frame, with the registry's own chord last", async () => {
    renderWrapper();
    press("/", { ctrlKey: true });
    const dialog = await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
    const rows = (group: string) =>
      within(within(dialog).getByRole("region", { name: group }))
        .getAllByRole("listitem")
        .map((row) => row.firstChild?.textContent);
    expect(rows("Global")).toEqual([
      "Copy CLI command",
      "Toggle bottom dock",
      "Keyboard shortcuts",
    ]);
    expect(rows("This surface")).toEqual([
      "Generate population (last config)",
      "Seed last population",
      "Re-run last job",
    ]);
  });

  it.each([
    { platform: "Linux x86_64", keys: { ctrlKey: true }, assistant: false, dock: true },
    { platform: "Linux x86_64", keys: { metaKey: true }, assistant: false, dock: false },
    { platform: "Win32", keys: { ctrlKey: true }, assistant: false, dock: true },
    { platform: "MacIntel", keys: { metaKey: true }, assistant: true, dock: false },
    { platform: "MacIntel", keys: { ctrlKey: true }, assistant: false, dock: true },
  ])("J on $platform with $keys: assistant $assistant, dock $dock", ({ platform, ...c }) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    renderWrapper();
    press("j", c.keys);
    expect(useCopilotUiStore.getState().open).toBe(c.assistant);
    expect(screen.getByTestId("app-shell")).toHaveAttribute("data-dock-open", String(c.dock));
  });
});

describe("AppShellWrapper command line chord", () => {
  it.each([
    [
      "the keyboard",
      () =>
        act(async () => {
          fireEvent.keyDown(window, { key: "C", ctrlKey: true, shiftKey: true });
        }),
    ],
    [
      "the palette",
      async () => {
        press("k", { ctrlKey: true });
        await userEvent.click(await screen.findByRole("option", { name: /Copy CLI command/ }));
      },
    ],
  ])(
    "from %s copies the default line and toasts it when the clipboard takes it",
    async (_, copy) => {
      renderWrapper();
      await copy();
      const line = "aldrem corvane generate --population 100 --format sql";
      const toast = await screen.findByRole("status");
      expect(clipboardWrite.mock.calls).toEqual([[line]]);
      expect(toast).toHaveTextContent("Copied CLI command");
      expect(toast).toHaveTextContent(line);
    },
  );

  it("follows the generation settings", async () => {
    renderWrapper();
    act(() => useCorvaneStore.getState().updateGenerationConfig({ count: 250, format: "fhir" }));
    await act(async () => {
      fireEvent.keyDown(window, { key: "C", ctrlKey: true, shiftKey: true });
    });
    expect(clipboardWrite).toHaveBeenCalledWith(
      "aldrem corvane generate --population 250 --format fhir",
    );
  });

  it("copies the configuration shown: the wizard's Generate step, then the configurator", async () => {
    const inside = (page: ReactNode) => (
      <MemoryRouter>
        <AppShellWrapper>{page}</AppShellWrapper>
      </MemoryRouter>
    );
    const copied = async () => {
      await act(async () => {
        fireEvent.keyDown(window, { key: "C", ctrlKey: true, shiftKey: true });
      });
      return clipboardWrite.mock.lastCall?.[0];
    };
    const { rerender } = render(inside(<GenerateStep onContinue={() => {}} onBack={() => {}} />));
    const size = screen.getByTestId("population-size");
    await userEvent.clear(size);
    await userEvent.type(size, "1000");
    await userEvent.click(screen.getByRole("button", { name: "FHIR Bundle" }));
    expect(await copied()).toBe("aldrem corvane generate --population 1000 --format fhir");

    // The step left (the export step follows a generation): its choices stay the ones copied.
    rerender(inside(<p>export step</p>));
    expect(await copied()).toBe("aldrem corvane generate --population 1000 --format fhir");

    rerender(inside(<Configurator online onGenerate={() => {}} />));
    expect(await copied()).toBe("aldrem corvane generate --population 100 --format sql");
  });

  it("shows an error toast, not the success one, when the clipboard refuses", async () => {
    clipboardWrite = vi.fn(async () => {
      throw new Error("denied");
    });
    renderWrapper();
    await act(async () => {
      fireEvent.keyDown(window, { key: "C", ctrlKey: true, shiftKey: true });
    });
    expect(screen.getByRole("alert")).toHaveTextContent("Could not copy CLI command");
    expect(screen.queryByText("Copied CLI command")).toBeNull();
  });
});

describe("AppShellWrapper palette", () => {
  it("Ctrl+K toggles the palette; its Generate command navigates", async () => {
    const user = userEvent.setup();
    renderWrapper();
    press("K", { ctrlKey: true });
    const palette = screen.getByRole("dialog", { name: "Command palette" });
    expect(within(palette).getByPlaceholderText("Type a Corvane command…")).toBeInTheDocument();
    press("k", { ctrlKey: true });
    expect(screen.queryByRole("dialog", { name: "Command palette" })).toBeNull();
    press("k", { metaKey: true });
    await user.click(screen.getByRole("option", { name: /^Generate population\s*Corvane$/ }));
    expect(screen.queryByRole("dialog", { name: "Command palette" })).toBeNull();
    await arrivedAt("/generate");
  });

  it("the omnibox opens it, and Open cheatsheet opens the cheatsheet", async () => {
    const user = userEvent.setup();
    renderWrapper();
    act(() => shell().onOmniboxSubmit?.("anything"));
    await user.click(screen.getByRole("option", { name: /Open cheatsheet/ }));
    expect(await screen.findByRole("dialog", { name: "Keyboard shortcuts" })).toBeInTheDocument();
  });
});

describe("AppShellWrapper frame inputs", () => {
  it("gives the frame this program's content", () => {
    renderWrapper("/seed");
    const props = shell();
    expect(props).toMatchObject({
      productName: "Corvane",
      productAccent: "mint",
      activityBarSections: NAVIGATION_SECTIONS,
      activityBarExpandedStorageKey: "aldrem:corvane-activity-bar-expanded",
      pathname: "/seed",
      bridgeStatus: "online",
      bridgePort: 5123,
      userInfo: { name: expect.any(String) },
      rightPanelVisible: false,
    });
    expect(props.bottomDock).toMatchObject({
      storageKey: "corvane:bottom-dock",
      defaultOpen: false,
      defaultActiveTabId: "run-output",
      tabs: [{ id: "run-output", label: "Run Output" }],
    });
    const content = props.bottomDock?.tabs[0].content;
    expect(isValidElement(content) && content.type).toBe(RunOutputPanel);
    const icon = props.appIcon;
    expect(isValidElement(icon) && icon.props).toEqual({
      src: "/brand-mark.png",
      width: 36,
      height: 36,
      alt: "",
    });
  });

  it.each([
    ["an activity item", () => shell().onActivityBarSelect("/analytics"), "/analytics"],
    ["open settings", () => shell().onOpenSettings?.(), "/settings"],
  ])("%s navigates", (_name, run, route) => {
    renderWrapper();
    act(run);
    expect(where()).toBe(route);
  });

  it("the link adapter renders a router link to href", () => {
    renderWrapper();
    const Link = shell().LinkComponent;
    if (Link === undefined) throw new Error("no link component");
    render(
      <MemoryRouter>
        <Link href="/seed" aria-label="Seed" data-shell-drag-region="false">
          Seed
        </Link>
      </MemoryRouter>,
    );
    const link = screen.getByRole("link", { name: "Seed" });
    expect(link).toHaveAttribute("href", "/seed");
    expect(link).toHaveAttribute("data-shell-drag-region", "false");
  });

  it("the settings menu's help entry opens the help dialog with the current route", async () => {
    renderWrapper("/seed");
    expect(screen.queryByRole("dialog", { name: "Help & feedback" })).toBeNull();
    act(() => shell().onOpenHelp?.());
    const dialog = await screen.findByRole("dialog", { name: "Help & feedback" });
    expect(within(dialog).getByTestId("help-diagnostics")).toHaveTextContent("Route/seed");
  });

  it("the frame's toggle opens the assistant panel and stores it", () => {
    renderWrapper();
    act(() => shell().onToggleRightPanel?.());
    expect(shell().rightPanelVisible).toBe(true);
    expect(screen.getByTestId("right-panel")).toBeInTheDocument();
    expect(kvStore.getJSON(STORAGE_KEYS.copilotOpen)).toEqual({ open: true });
  });

  it.each([
    ["online", "online"],
    ["offline", "offline"],
    ["connecting", "connecting"],
    ["degraded", "connecting"],
  ])("copy diagnostics reports %s as %s", (status, connectivity) => {
    mocks.bridge.bridgeStatus = status;
    renderWrapper();
    act(() => shell().onBridgeCopyDiagnostics?.());
    expect(mocks.capture).toHaveBeenCalledWith(
      expect.objectContaining({
        app: "corvane",
        connectivity,
        expectedBase: "http://localhost:5123",
      }),
    );
  });

  it.each([
    [true, "Copied diagnostics"],
    [false, "Could not copy diagnostics"],
  ])("copy diagnostics says whether the clipboard took it (%s)", async (copied, text) => {
    mocks.capture.mockResolvedValueOnce(copied);
    mocks.bridge.bridgeStatus = "offline";
    renderWrapper();
    act(() => shell().onBridgeCopyDiagnostics?.());
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it.each([
    { answered: true, alert: false },
    { answered: false, alert: true },
  ])("sign-out answered $answered shows an error toast: $alert", async ({ answered, alert }) => {
    mocks.invokeCommand.mockResolvedValue(answered);
    renderWrapper();
    await act(async () => shell().onSignOut?.());
    expect(mocks.invokeCommand).toHaveBeenCalledWith("sign_out");
    expect(screen.queryByRole("alert") !== null).toBe(alert);
    if (alert) expect(screen.getByRole("alert")).toHaveTextContent("Could not sign out");
  });
});

describe("AppShellWrapper first run", () => {
  // The first run's dialogs come from their own script: loaded once here, no wait below includes
  // compiling it.
  beforeAll(() =>
    Promise.all([
      import("../frame/onboarding/WelcomeModal.tsx"),
      import("../frame/onboarding/BridgeStep.tsx"),
    ]),
  );

  beforeEach(() => {
    kvStore.remove(STORAGE_KEYS.firstVisitSeen);
    useOnboardingStore.setState({ tourActive: false, forceResume: false, wizardRequested: false });
  });

  it("while the welcome is open, mod+K does not open the palette and mod+C passes", async () => {
    renderWrapper();
    await screen.findByRole("dialog", { name: "Welcome to Corvane" });
    const windowBubble = vi.fn();
    window.addEventListener("keydown", windowBubble);
    try {
      for (const modifiers of [{ ctrlKey: true }, { metaKey: true }]) {
        fireEvent.keyDown(document.body, { key: "k", ...modifiers });
      }
      fireEvent.keyDown(document.body, { key: "c", ctrlKey: true });
    } finally {
      window.removeEventListener("keydown", windowBubble);
    }
    expect(screen.queryByRole("dialog", { name: "Command palette" })).toBeNull();
    expect(windowBubble).toHaveBeenCalledOnce();
    expect(windowBubble.mock.calls[0]?.[0]).toMatchObject({ key: "c" });
  });

  it.each([
    { sample: true, tourActive: true, wizardRequested: false },
    { sample: false, tourActive: false, wizardRequested: true },
  ])(
    "finishing with sample data $sample goes home and starts the tour: $tourActive",
    async ({ sample, tourActive, wizardRequested }) => {
      const user = userEvent.setup();
      renderWrapper("/sign-in");
      await screen.findByRole("dialog", { name: "Welcome to Corvane" });
      if (!sample) await user.click(screen.getByRole("checkbox", { name: "Use sample data" }));
      await user.click(screen.getByRole("button", { name: "Generate a population" }));
      await arrivedAt("/");
      expect(useOnboardingStore.getState()).toMatchObject({ tourActive, wizardRequested });
      expect(kvStore.getString(STORAGE_KEYS.firstVisitSeen)).toBe("1");
    },
  );

  it("with the Bridge offline, Open Bridge settings goes to the settings page", async () => {
    mocks.bridge.bridgeStatus = "offline";
    const user = userEvent.setup();
    renderWrapper();
    await screen.findByRole("dialog", { name: "Welcome to Corvane" });
    await user.click(screen.getByRole("button", { name: "Generate a population" }));
    await user.click(screen.getByRole("button", { name: "Open Bridge settings" }));
    await arrivedAt("/settings");
    // The step closes for the settings page: the visit is marked and nothing else opens.
    expect(screen.queryByRole("dialog", { name: "Connect Corvane to the Bridge" })).toBeNull();
    expect(kvStore.getString(STORAGE_KEYS.firstVisitSeen)).toBe("1");
    expect(useOnboardingStore.getState()).toMatchObject({
      tourActive: false,
      wizardRequested: false,
    });
  });
});

describe("AppShellWrapper window close", () => {
  afterEach(() => {
    delete window.__SHELL__;
    useAiStore.setState({ backgroundRun: null });
  });

  it.each([
    { running: false, asked: false },
    { running: true, asked: true },
  ])("with a background run on its own Bridge $running, asks first: $asked", async (c) => {
    const user = userEvent.setup();
    const close = vi.fn(() => Promise.resolve());
    window.__SHELL__ = { window: { getCurrentWindow: () => ({ close }) } };
    // Outside the host, the page takes the Bridge for its own child ("sidecar").
    useAiStore.setState({
      backgroundRun: c.running ? { runId: "r1", threadId: "t1", messageId: "m1" } : null,
    });
    renderWrapper();
    const closing = requestWindowClose();
    if (c.asked) {
      const dialog = await screen.findByRole("dialog", { name: "A background run is still going" });
      expect(close).not.toHaveBeenCalled();
      await user.click(within(dialog).getByRole("button", { name: "Close anyway" }));
    }
    await act(() => closing);
    expect(close).toHaveBeenCalledTimes(1);
  });
});
