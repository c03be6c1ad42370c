// Saves a text through the web view's download: the host puts it in the download folder.

/** Hands `text` to the web view's download as `fileName`; false when the page cannot. */
export function saveTextFile(fileName: string, text: string, type: string): boolean {
  try {
    const url = URL.createObjectURL(new Blob([text], { type }));
    try {
      const link = document.createElement("a");
      link.href = url;
      link.download = fileName;
      link.rel = "noopener";
      link.style.display = "none";
      document.body.appendChild(link);
      link.click();
      link.remove();
    } finally {
      URL.revokeObjectURL(url);
    }
    return true;
  } catch {
    return false;
  }
}

/** How long a download waits for the one before it to be under way. */
export const DOWNLOAD_GAP_MS = 250;

/**
 * Saves several texts one after another. A download asked for while the web view is still
 * deciding on the one before would cancel that one, so each file after the first waits a
 * moment. Answers whether every file was handed over.
 */
export async function saveTextFiles(
  files: readonly { name: string; text: string }[],
  type: string,
): Promise<boolean> {
  let all = true;
  for (const [index, file] of files.entries()) {
    if (index > 0) await new Promise((resolve) => setTimeout(resolve, DOWNLOAD_GAP_MS));
    all = saveTextFile(file.name, file.text, type) && all;
  }
  return all;
}
