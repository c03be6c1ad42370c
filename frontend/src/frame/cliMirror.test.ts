import { afterEach, describe, expect, it, vi } from "vitest";
import { CLI_MIRROR_FALLBACK, copyCliMirror, getCliMirror, publishCliMirror } from "./cliMirror.ts";

function stubClipboard(writeText: (text: string) => Promise<void>) {
  vi.stubGlobal("navigator", { clipboard: { writeText: vi.fn(writeText) } });
  return navigator.clipboard.writeText as ReturnType<typeof vi.fn>;
}

describe("cli mirror", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    publishCliMirror("");
  });

  it.each<[string, string[], string]>([
    ["nothing published", [], CLI_MIRROR_FALLBACK],
    ["a line with spaces around it", ["  aldrem corvane generate  "], "aldrem corvane generate"],
    ["a line, then blank text", ["aldrem corvane generate", "   "], CLI_MIRROR_FALLBACK],
    ["two lines", ["aldrem a", "aldrem b"], "aldrem b"],
  ])("with %s copies the expected text", async (_name, published, expected) => {
    const writeText = stubClipboard(async () => {});
    for (const text of published) publishCliMirror(text);
    expect(getCliMirror()).toBe(expected === CLI_MIRROR_FALLBACK ? "" : expected);
    await expect(copyCliMirror()).resolves.toEqual({ text: expected, copied: true });
    expect(writeText).toHaveBeenCalledWith(expected);
  });

  it.each<[string, () => void]>([
    ["the clipboard rejects", () => stubClipboard(() => Promise.reject(new Error("denied")))],
    ["there is no clipboard", () => vi.stubGlobal("navigator", {})],
  ])("answers copied false when %s", async (_name, arrange) => {
    arrange();
    publishCliMirror("aldrem corvane generate --population 100 --format sql");
    await expect(copyCliMirror()).resolves.toEqual({
      text: "aldrem corvane generate --population 100 --format sql",
      copied: false,
    });
  });
});
