import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SAVE_FAILED_TEXT } from "./download.ts";
import { downloadJsonArtifact } from "./downloadJson.ts";

let saved: { name: string; url: string; blob: Blob }[];
let revoked: string[];

beforeEach(() => {
  saved = [];
  revoked = [];
  const blobs = new Map<string, Blob>();
  vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
    const url = `blob:corvane://localhost/${blobs.size + 1}`;
    blobs.set(url, blob as Blob);
    return url;
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    saved.push({ name: this.download, url: this.href, blob: blobs.get(this.href)! });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("downloadJsonArtifact", () => {
  it("saves the value as two-space JSON of type application/json and releases its address", async () => {
    const outcome = await downloadJsonArtifact("aldrem-vantry-support.json", { a: [1], b: "x" });
    expect(outcome).toEqual({ ok: true });
    expect(saved.map((each) => each.name)).toEqual(["aldrem-vantry-support.json"]);
    expect(saved[0].blob.type).toBe("application/json");
    expect(await saved[0].blob.text()).toBe('{\n  "a": [\n    1\n  ],\n  "b": "x"\n}');
    expect(revoked).toEqual([saved[0].url]);
  });

  it.each([
    ["a value that cannot be written as JSON", () => 10n],
    ["nothing to write", () => undefined],
  ])("answers a failure and saves nothing for %s", async (_name, value) => {
    expect(await downloadJsonArtifact("x.json", value())).toEqual({
      ok: false,
      message: SAVE_FAILED_TEXT,
    });
    expect(saved).toEqual([]);
  });

  it("does nothing and answers a failure without a document", async () => {
    vi.stubGlobal("document", undefined);
    expect(await downloadJsonArtifact("x.json", {})).toEqual({
      ok: false,
      message: SAVE_FAILED_TEXT,
    });
    expect(URL.createObjectURL).not.toHaveBeenCalled();
  });
});
