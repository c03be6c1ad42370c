import { readPageEnv } from "../../host/config.ts";
import type { HelpDiagnostics } from "../../host/platform.ts";

export const HELP_FEEDBACK_MIN_MESSAGE_LENGTH = 10;

export type FeedbackCategory = "bug" | "feature" | "question" | "other";

export interface FeedbackSubmission {
  category: FeedbackCategory;
  message: string;
  email?: string;
  diagnostics: HelpDiagnostics;
  optIns: { includeScreenshot: boolean; includeLogs: boolean };
}

export type FeedbackResult = { ok: true; issueUrl: string } | { ok: false; error: string };

export interface SubmitFeedbackOptions {
  installId: string;
  supabaseUrl?: string;
  anonKey?: string;
  fetchImpl?: typeof fetch;
  /** How long the service may take before the attempt counts as unreachable. */
  timeoutMs?: number;
}

export const FEEDBACK_NOT_CONFIGURED =
  "Feedback isn't configured for this build. Please email us instead.";
export const FEEDBACK_UNREACHABLE =
  "Couldn't reach the feedback service. Check your connection and try again.";
export const FEEDBACK_RATE_LIMITED = "Too many submissions. Please try again later.";
export const FEEDBACK_FAILED = "Couldn't submit feedback. Please try again later.";

const FEEDBACK_PATH = "/functions/v1/issue-forward";
const DEFAULT_TIMEOUT_MS = 20_000;
/** Answers longer than this are not parsed. */
const MAX_ANSWER_CHARS = 64 * 1024;

function feedbackBody(submission: FeedbackSubmission, installId: string) {
  const { diagnostics, optIns } = submission;
  return {
    category: submission.category,
    message: submission.message,
    ...(submission.email !== undefined && { email: submission.email }),
    app: diagnostics.appName,
    appVersion: diagnostics.appVersion ?? "unknown",
    os: diagnostics.os ?? "unknown",
    route: diagnostics.route,
    installId,
    diagnostics: { includeScreenshot: optIns.includeScreenshot, includeLogs: optIns.includeLogs },
  };
}

function feedbackHeaders(key: string | undefined): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (key) {
    headers.apikey = key;
    headers.Authorization = `Bearer ${key}`;
  }
  return headers;
}

/** The issue address of an answer body; null for junk, an oversized body or no address. */
function issueUrlOf(text: string): string | null {
  if (text.length > MAX_ANSWER_CHARS) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null) return null;
    const url = (parsed as { issueUrl?: unknown }).issueUrl;
    return typeof url === "string" && url !== "" ? url : null;
  } catch {
    return null;
  }
}

/** Posts the feedback to the hosted function; every failure answers one of the fixed texts. */
export async function submitFeedback(
  submission: FeedbackSubmission,
  options: SubmitFeedbackOptions,
): Promise<FeedbackResult> {
  const baseUrl = options.supabaseUrl ?? readPageEnv("NEXT_PUBLIC_SUPABASE_URL");
  if (!baseUrl) return { ok: false, error: FEEDBACK_NOT_CONFIGURED };
  const key = options.anonKey ?? readPageEnv("NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY");
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), options.timeoutMs ?? DEFAULT_TIMEOUT_MS);

  try {
    let response: Response;
    try {
      const fetchImpl = options.fetchImpl ?? globalThis.fetch.bind(globalThis);
      response = await fetchImpl(`${baseUrl.replace(/\/$/, "")}${FEEDBACK_PATH}`, {
        method: "POST",
        headers: feedbackHeaders(key),
        body: JSON.stringify(feedbackBody(submission, options.installId)),
        signal: controller.signal,
      });
    } catch {
      return { ok: false, error: FEEDBACK_UNREACHABLE };
    }
    if (response.status === 429) return { ok: false, error: FEEDBACK_RATE_LIMITED };
    if (response.status < 200 || response.status > 299)
      return { ok: false, error: FEEDBACK_FAILED };
    let text = "";
    try {
      text = await response.text();
    } catch {
      // An unreadable body counts as empty.
    }
    const issueUrl = issueUrlOf(text);
    return issueUrl === null ? { ok: false, error: FEEDBACK_FAILED } : { ok: true, issueUrl };
  } finally {
    clearTimeout(timer);
  }
}
