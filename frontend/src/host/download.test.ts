import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DOWNLOAD_ENDED_EVENT,
  DOWNLOAD_GAP_MS,
  DOWNLOAD_LIMIT_MS,
  SAVE_FAILED_TEXT,
  SAVE_TIMED_OUT_TEXT,
  saveFiles,
  type SaveOutcome,
} from "./download.ts";
import { installFakeShell } from "./fakeShell.ts";

const FILES = [
  { name: "patients.csv", blob: new Blob(["a"]) },
  { name: "encounters.csv", blob: new Blob(["b"]) },
];

let clicked: { name: string; url: string }[];
let revoked: string[];

beforeEach(() => {
  clicked = [];
  revoked = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    clicked.push({ name: this.download, url: this.href });
  });
  let next = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:corvane://localhost/${++next}`);
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** The outcome once settled, or "pending" after the timers and microtasks have run. */
async function settled(saving: Promise<SaveOutcome>): Promise<SaveOutcome | "pending"> {
  let outcome: SaveOutcome | "pending" = "pending";
  void saving.then((value) => (outcome = value));
  await vi.advanceTimersByTimeAsync(0);
  return outcome;
}

describe("saveFiles without the desktop shell", () => {
  it("hands each file to the download after the one before is under way", async () => {
    vi.useFakeTimers();
    const saving = saveFiles(FILES);
    await vi.advanceTimersByTimeAsync(0);
    expect(clicked.map((c) => c.name)).toEqual(["patients.csv"]);
    await vi.advanceTimersByTimeAsync(DOWNLOAD_GAP_MS - 1);
    expect(clicked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await saving).toEqual({ ok: true });
    expect(clicked.map((c) => c.name)).toEqual(["patients.csv", "encounters.csv"]);
    expect(revoked).toEqual(clicked.map((c) => c.url));
    expect(document.querySelectorAll("a")).toHaveLength(0);
  });

  it("fails when the page cannot make the file's address", async () => {
    vi.mocked(URL.createObjectURL).mockImplementation(() => {
      throw new Error("no blobs");
    });
    expect(await saveFiles(FILES.slice(0, 1))).toEqual({ ok: false, message: SAVE_FAILED_TEXT });
  });
});

describe("saveFiles in the desktop shell", () => {
  const ended = (url: string, outcome: string, extra: object = {}) => ({
    url,
    fileName: "x",
    outcome,
    ...extra,
  });

  it("answers only once the host reports every file finished", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell();
    const saving = saveFiles(FILES);
    await vi.advanceTimersByTimeAsync(DOWNLOAD_GAP_MS);
    const [first, second] = clicked.map((c) => c.url);

    shell.emit(DOWNLOAD_ENDED_EVENT, ended(first, "finished"));
    // Reports of other downloads and unreadable ones change nothing.
    shell.emit(DOWNLOAD_ENDED_EVENT, ended("blob:corvane://localhost/other", "finished"));
    shell.emit(DOWNLOAD_ENDED_EVENT, { url: second, outcome: "done" });
    shell.emit(DOWNLOAD_ENDED_EVENT, null);
    expect(await settled(saving)).toBe("pending");
    expect(revoked).toEqual([]);

    shell.emit(DOWNLOAD_ENDED_EVENT, ended(second, "finished"));
    expect(await settled(saving)).toEqual({ ok: true });
    expect(revoked).toEqual([first, second]);
    expect(shell.listenerCount(DOWNLOAD_ENDED_EVENT)).toBe(0);
  });

  it.each([
    [{ error: "Permission denied" }, "Could not save encounters.csv: Permission denied"],
    [{}, "Could not save encounters.csv: failed"],
  ])("answers a failed download with its error (%o)", async (extra, message) => {
    vi.useFakeTimers();
    const shell = installFakeShell();
    const saving = saveFiles(FILES);
    await vi.advanceTimersByTimeAsync(DOWNLOAD_GAP_MS);
    shell.emit(DOWNLOAD_ENDED_EVENT, ended(clicked[0].url, "finished"));
    shell.emit(DOWNLOAD_ENDED_EVENT, ended(clicked[1].url, "failed", extra));
    expect(await settled(saving)).toEqual({ ok: false, message });
  });

  it("gives up when the host does not report within the limit", async () => {
    vi.useFakeTimers();
    const shell = installFakeShell();
    const saving = saveFiles(FILES.slice(0, 1));
    await vi.advanceTimersByTimeAsync(DOWNLOAD_LIMIT_MS - 1);
    expect(await settled(saving)).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(await settled(saving)).toEqual({ ok: false, message: SAVE_TIMED_OUT_TEXT });
    expect(revoked).toHaveLength(1);
    expect(shell.listenerCount(DOWNLOAD_ENDED_EVENT)).toBe(0);
  });
});
