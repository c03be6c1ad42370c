import { afterEach, describe, expect, it, vi } from "vitest";
import { DOWNLOAD_GAP_MS, saveTextFiles } from "./download.ts";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("saveTextFiles", () => {
  it("hands each file to the download after the one before is under way", async () => {
    vi.useFakeTimers();
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push(this.download);
    });
    const created = vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:x");
    const revoked = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);

    const saving = saveTextFiles(
      [
        { name: "patients.csv", text: "a" },
        { name: "encounters.csv", text: "b" },
      ],
      "text/plain",
    );
    expect(clicked).toEqual(["patients.csv"]);
    await vi.advanceTimersByTimeAsync(DOWNLOAD_GAP_MS - 1);
    expect(clicked).toEqual(["patients.csv"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await saving).toBe(true);
    expect(clicked).toEqual(["patients.csv", "encounters.csv"]);
    expect(created).toHaveBeenCalledTimes(2);
    expect(revoked).toHaveBeenCalledTimes(2);
    expect(document.querySelectorAll("a")).toHaveLength(0);
    vi.useRealTimers();
  });

  it("answers false when the page cannot make the file", async () => {
    vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
      throw new Error("no blobs");
    });
    expect(await saveTextFiles([{ name: "a.sql", text: "x" }], "text/plain")).toBe(false);
  });
});
