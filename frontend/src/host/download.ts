// Saves files through the web view's download: the host puts them in the download folder and,
// in the desktop shell, reports when each has finished or failed.
import { getShellGlobal, type ShellUnlisten } from "./shellGlobals.ts";

/** The host's event for a download that has ended. */
export const DOWNLOAD_ENDED_EVENT = "download-ended";

/** How long a download waits for the one before it to be under way. */
export const DOWNLOAD_GAP_MS = 250;

/** How long the host may take to report a download's end before it counts as failed. */
export const DOWNLOAD_LIMIT_MS = 600_000;

export const SAVE_FAILED_TEXT = "The file could not be saved.";
export const SAVE_TIMED_OUT_TEXT = "The download did not finish.";

export interface FileToDownload {
  name: string;
  blob: Blob;
}

export type SaveOutcome = { ok: true } | { ok: false; message: string };

/** Clicks a download link for `url`; false when the page cannot. */
function clickDownload(url: string, fileName: string): boolean {
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.rel = "noopener";
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
    link.remove();
    return true;
  } catch {
    return false;
  }
}

/** Hands `text` to the web view's download as `fileName`; false when the page cannot. */
export function saveTextFile(fileName: string, text: string, type: string): boolean {
  try {
    const url = URL.createObjectURL(new Blob([text], { type }));
    try {
      return clickDownload(url, fileName);
    } finally {
      URL.revokeObjectURL(url);
    }
  } catch {
    return false;
  }
}

interface DownloadEnded {
  url: string;
  fileName: string;
  outcome: "finished" | "failed";
  error?: string;
}

function isDownloadEnded(payload: unknown): payload is DownloadEnded {
  if (typeof payload !== "object" || payload === null) return false;
  const { url, outcome } = payload as Record<string, unknown>;
  return typeof url === "string" && (outcome === "finished" || outcome === "failed");
}

function failureText(name: string, ended: DownloadEnded): string {
  const error = typeof ended.error === "string" && ended.error !== "" ? ended.error : "failed";
  return `Could not save ${name}: ${error}`;
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const failed = (message: string): Promise<SaveOutcome> => Promise.resolve({ ok: false, message });

type EndWatchers = Map<string, (ended: DownloadEnded) => void>;

/**
 * Starts one download; answers its outcome: the host's report when `watchers` is given, else
 * whether it was handed over. Its address is added to `urls`, to be released by the caller.
 */
function startDownload(
  file: FileToDownload,
  watchers: EndWatchers | null,
  urls: string[],
): Promise<SaveOutcome> {
  let url: string;
  try {
    url = URL.createObjectURL(file.blob);
  } catch {
    return failed(SAVE_FAILED_TEXT);
  }
  urls.push(url);
  const ended = new Promise<SaveOutcome>((resolve) => {
    if (watchers === null) resolve({ ok: true });
    else
      watchers.set(url, (end) =>
        resolve(
          end.outcome === "finished"
            ? { ok: true }
            : { ok: false, message: failureText(file.name, end) },
        ),
      );
  });
  return clickDownload(url, file.name) ? ended : failed(SAVE_FAILED_TEXT);
}

/** Listens to the host's download reports; null without the desktop shell. */
async function watchEnds(watchers: EndWatchers): Promise<ShellUnlisten | null> {
  const listen = getShellGlobal()?.event?.listen;
  if (typeof listen !== "function") return null;
  try {
    return await listen(DOWNLOAD_ENDED_EVENT, ({ payload }) => {
      if (isDownloadEnded(payload)) watchers.get(payload.url)?.(payload);
    });
  } catch {
    return null;
  }
}

/**
 * Saves the files one after another. A download asked for while the web view is still deciding
 * on the one before would cancel that one, so each file after the first waits a moment. In the
 * desktop shell the answer comes once the host reports every file finished (or one failed, or
 * the limit passed); elsewhere once every file is handed over.
 */
export async function saveFiles(files: readonly FileToDownload[]): Promise<SaveOutcome> {
  const watchers: EndWatchers = new Map();
  const unlisten = await watchEnds(watchers);
  const urls: string[] = [];
  let limit: ReturnType<typeof setTimeout> | undefined;
  try {
    const outcomes: Promise<SaveOutcome>[] = [];
    for (const [index, file] of files.entries()) {
      if (index > 0) await pause(DOWNLOAD_GAP_MS);
      outcomes.push(startDownload(file, unlisten === null ? null : watchers, urls));
    }
    const timedOut = new Promise<SaveOutcome[]>((resolve) => {
      limit = setTimeout(
        () => resolve([{ ok: false, message: SAVE_TIMED_OUT_TEXT }]),
        DOWNLOAD_LIMIT_MS,
      );
    });
    const all = await Promise.race([Promise.all(outcomes), timedOut]);
    return all.find((outcome) => !outcome.ok) ?? { ok: true };
  } finally {
    clearTimeout(limit);
    unlisten?.();
    for (const url of urls) URL.revokeObjectURL(url);
  }
}
