// The command line equivalent to the current generation settings, one per page.

export const CLI_MIRROR_FALLBACK = "aldrem --help";

let mirror = "";

/** Keeps the trimmed text; an empty one leaves nothing published. */
export function publishCliMirror(text: string): void {
  mirror = text.trim();
}

/** The published text, or "" when there is none. */
export function getCliMirror(): string {
  return mirror;
}

/** Copies the published text, or the fallback, and tells whether the clipboard took it. */
export async function copyCliMirror(): Promise<{ text: string; copied: boolean }> {
  const text = mirror === "" ? CLI_MIRROR_FALLBACK : mirror;
  try {
    await navigator.clipboard.writeText(text);
    return { text, copied: true };
  } catch {
    return { text, copied: false };
  }
}
