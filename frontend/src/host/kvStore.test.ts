import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellStore } from "./shellGlobals.ts";

// kvStore is a page-wide singleton that reads local storage when its module loads: every test
// loads it afresh.
async function loadKvStore() {
  vi.resetModules();
  return (await import("./kvStore.ts")).kvStore;
}

function fakeStoreFile(entries: [string, unknown][]) {
  const file = {
    entries: vi.fn(async () => entries),
    set: vi.fn(async () => undefined),
    delete: vi.fn(async () => undefined),
    save: vi.fn(async () => undefined),
  } satisfies ShellStore;
  return file;
}

function installStorePlugin(load: (path: string) => Promise<ShellStore>) {
  const loader = vi.fn(load);
  vi.stubGlobal("__SHELL__", { store: { load: loader } });
  vi.stubGlobal("__SHELL_INTERNALS__", { invoke: vi.fn() });
  return loader;
}

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("kvStore values", () => {
  it.each([
    ["a number", 42, "42"],
    ["a boolean", false, "false"],
    ["a record", { open: true, height: 240 }, '{"open":true,"height":240}'],
    ["a text", "plain", "plain"],
  ])("set of %s stores its JSON text", async (_name, value, text) => {
    const kvStore = await loadKvStore();
    kvStore.set("k", value);
    expect(kvStore.getString("k")).toBe(text);
    expect(localStorage.getItem("k")).toBe(text);
    if (typeof value !== "string") expect(kvStore.getJSON("k")).toEqual(value);
  });

  it("answers null for missing keys and for stored text that does not parse", async () => {
    localStorage.setItem("bad", "{not json");
    const kvStore = await loadKvStore();
    expect(kvStore.getString("bad")).toBe("{not json");
    expect(kvStore.getJSON("bad")).toBeNull();
    expect(kvStore.getJSON("missing")).toBeNull();
    expect(kvStore.getString("missing")).toBeNull();
  });

  it("keeps a value in memory when local storage refuses the write", async () => {
    const kvStore = await loadKvStore();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    kvStore.set("k", "v");
    expect(kvStore.getString("k")).toBe("v");
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('"k"'));
  });
});

describe("kvStore hydrate", () => {
  it("puts the store file's entries over local storage and writes through to it", async () => {
    localStorage.setItem("a", "from local");
    localStorage.setItem("b", "only local");
    const file = fakeStoreFile([
      ["a", "from file"],
      ["c", { open: false }],
    ]);
    const loader = installStorePlugin(async () => file);
    const kvStore = await loadKvStore();
    await kvStore.hydrate();
    await kvStore.hydrate();

    expect(loader).toHaveBeenCalledTimes(1);
    expect(loader).toHaveBeenCalledWith("aldrem-layout.json");
    expect([kvStore.getString("a"), kvStore.getString("b"), kvStore.getJSON("c")]).toEqual([
      "from file",
      "only local",
      { open: false },
    ]);

    kvStore.set("n", 7);
    kvStore.remove("b");
    await vi.waitFor(() => expect(file.save).toHaveBeenCalledTimes(2));
    expect(file.set).toHaveBeenCalledWith("n", "7");
    expect(file.delete).toHaveBeenCalledWith("b");
    expect(localStorage.getItem("n")).toBe("7");
    expect(localStorage.getItem("b")).toBeNull();
  });

  // A caller that went on before the file was read would take a stored value for missing.
  it("reads the store file once; a call made while it is read waits for the same reading", async () => {
    let open: (file: ShellStore) => void = () => undefined;
    const loader = installStorePlugin(() => new Promise((resolve) => (open = resolve)));
    const kvStore = await loadKvStore();
    const first = kvStore.hydrate();
    let secondDone = false;
    const second = kvStore.hydrate().then(() => {
      secondDone = true;
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(secondDone).toBe(false);
    expect(loader).toHaveBeenCalledTimes(1);
    open(fakeStoreFile([["id", "stored"]]));
    await second;
    expect(kvStore.getString("id")).toBe("stored");
    await first;
    await kvStore.hydrate();
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it("keeps writes made before the store file is read and writes them to it", async () => {
    let open: (file: ShellStore) => void = () => undefined;
    installStorePlugin(() => new Promise((resolve) => (open = resolve)));
    const file = fakeStoreFile([
      ["early", "old early"],
      ["during", "old during"],
      ["gone", "old gone"],
      ["kept", "from file"],
    ]);
    const kvStore = await loadKvStore();
    kvStore.set("early", "new early");
    const hydrated = kvStore.hydrate();
    kvStore.set("during", { v: 2 });
    kvStore.remove("gone");
    open(file);
    await hydrated;

    expect(["early", "during", "gone", "kept"].map((key) => kvStore.getString(key))).toEqual([
      "new early",
      '{"v":2}',
      null,
      "from file",
    ]);
    await vi.waitFor(() => expect(file.save).toHaveBeenCalledTimes(1));
    expect(file.set.mock.calls).toEqual([
      ["early", "new early"],
      ["during", '{"v":2}'],
    ]);
    expect(file.delete.mock.calls).toEqual([["gone"]]);
  });

  it("keeps a newer in-memory value over local storage when there is no store file", async () => {
    vi.stubGlobal("__SHELL__", {});
    vi.stubGlobal("__SHELL_INTERNALS__", { invoke: vi.fn() });
    const kvStore = await loadKvStore();
    localStorage.setItem("k", "older");
    vi.spyOn(Storage.prototype, "setItem").mockImplementationOnce(() => {
      throw new Error("quota");
    });
    kvStore.set("k", "newer");
    await kvStore.hydrate();
    expect(kvStore.getString("k")).toBe("newer");
  });

  it.each([
    ["the store plugin is missing", () => vi.stubGlobal("__SHELL__", {})],
    ["loading the store fails", () => installStorePlugin(() => Promise.reject("no store"))],
    [
      "reading the entries fails",
      () =>
        installStorePlugin(async () => ({
          ...fakeStoreFile([]),
          entries: () => Promise.reject("broken"),
        })),
    ],
  ])("falls back to local storage alone when %s", async (_name, install) => {
    install();
    vi.stubGlobal("__SHELL_INTERNALS__", { invoke: vi.fn() });
    const kvStore = await loadKvStore();
    localStorage.setItem("late", "arrived after load");
    await kvStore.hydrate();

    expect(warn).toHaveBeenCalled();
    expect(kvStore.getString("late")).toBe("arrived after load");
    kvStore.set("k", "v");
    expect(localStorage.getItem("k")).toBe("v");
  });

  it("does not touch the store plugin without the internal object", async () => {
    const loader = installStorePlugin(async () => fakeStoreFile([]));
    vi.stubGlobal("__SHELL_INTERNALS__", undefined);
    const kvStore = await loadKvStore();
    await kvStore.hydrate();
    expect(loader).not.toHaveBeenCalled();
  });
});

describe("useInstallId", () => {
  const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

  async function loadInstallId() {
    vi.resetModules();
    const { useInstallId, INSTALL_ID_KEY } = await import("./installId.ts");
    const { kvStore } = await import("./kvStore.ts");
    return { useInstallId, INSTALL_ID_KEY, kvStore };
  }

  it("replaces an empty stored id after hydration and keeps it for the component", async () => {
    localStorage.setItem("aldrem:install-id", "");
    const { useInstallId, INSTALL_ID_KEY, kvStore } = await loadInstallId();
    const { result, rerender } = renderHook(() => useInstallId());
    const id = result.current;
    expect(id).toMatch(UUID_V4);
    await waitFor(() => expect(kvStore.getString(INSTALL_ID_KEY)).toBe(id));
    rerender();
    expect(result.current).toBe(id);
  });

  it("never replaces a stored id", async () => {
    localStorage.setItem("aldrem:install-id", "kept-id");
    const { useInstallId, kvStore } = await loadInstallId();
    const set = vi.spyOn(kvStore, "set");
    const { result } = renderHook(() => useInstallId());
    expect(result.current).toBe("kept-id");
    await kvStore.hydrate();
    expect(set).not.toHaveBeenCalled();
  });

  it("falls back to the random pattern when the UUID generator fails", async () => {
    vi.stubGlobal("crypto", {
      randomUUID: () => {
        throw new Error("insecure context");
      },
    });
    const { newInstallId } = await import("./installId.ts");
    for (let i = 0; i < 20; i += 1) expect(newInstallId()).toMatch(UUID_V4);
  });
});
