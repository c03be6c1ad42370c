import { afterEach, describe, expect, it, vi } from "vitest";
import {
  FEEDBACK_FAILED,
  FEEDBACK_NOT_CONFIGURED,
  FEEDBACK_RATE_LIMITED,
  FEEDBACK_UNREACHABLE,
  submitFeedback,
  type FeedbackSubmission,
} from "./submitFeedback.ts";

const SUBMISSION: FeedbackSubmission = {
  category: "bug",
  message: "The seed step froze.",
  email: "ada@example.com",
  diagnostics: { appName: "Corvane", appVersion: "1.2.3", os: "linux", route: "/seed" },
  optIns: { includeScreenshot: true, includeLogs: false },
};

const ISSUE = "https://issues.example.com/42";

function stubFetch(answer: () => Promise<Response>) {
  return vi.fn((_url: RequestInfo | URL, _init?: RequestInit) => answer());
}

const respond =
  (body: string, status = 200) =>
  () =>
    Promise.resolve(new Response(body, { status }));

function send(fetchImpl: ReturnType<typeof stubFetch>, extra: Partial<FeedbackSubmission> = {}) {
  return submitFeedback(
    { ...SUBMISSION, ...extra },
    { installId: "install-1", supabaseUrl: "http://127.0.0.1:9/", anonKey: "pk", fetchImpl },
  );
}

function sentBody(fetchImpl: ReturnType<typeof stubFetch>): Record<string, unknown> {
  return JSON.parse(fetchImpl.mock.calls[0]![1]!.body as string) as Record<string, unknown>;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("submitFeedback answers", () => {
  it.each([
    ["429", respond("{}", 429), { ok: false, error: FEEDBACK_RATE_LIMITED }],
    [
      "another failing status",
      respond(`{"issueUrl":"${ISSUE}"}`, 500),
      { ok: false, error: FEEDBACK_FAILED },
    ],
    [
      "a transport failure",
      () => Promise.reject(new TypeError("down")),
      { ok: false, error: FEEDBACK_UNREACHABLE },
    ],
    ["a body without issueUrl", respond('{"id":7}'), { ok: false, error: FEEDBACK_FAILED }],
    ["a body that is not JSON", respond("<html>ok</html>"), { ok: false, error: FEEDBACK_FAILED }],
    ["a JSON body that is not an object", respond("null"), { ok: false, error: FEEDBACK_FAILED }],
    [
      "a huge body",
      respond(`{"issueUrl":"${ISSUE}","pad":"${"x".repeat(200_000)}"}`),
      { ok: false, error: FEEDBACK_FAILED },
    ],
    ["a body with issueUrl", respond(`{"issueUrl":"${ISSUE}"}`), { ok: true, issueUrl: ISSUE }],
  ])("%s", async (_name, answer, expected) => {
    await expect(send(stubFetch(answer))).resolves.toEqual(expected);
  });

  it("makes no request without a base URL, also when the page environment names none", async () => {
    const fetchImpl = stubFetch(respond("{}"));
    vi.stubGlobal("process", { env: { NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY: "pk" } });
    await expect(submitFeedback(SUBMISSION, { installId: "i", fetchImpl })).resolves.toEqual({
      ok: false,
      error: FEEDBACK_NOT_CONFIGURED,
    });
    vi.stubGlobal("process", undefined);
    await expect(submitFeedback(SUBMISSION, { installId: "i", fetchImpl })).resolves.toEqual({
      ok: false,
      error: FEEDBACK_NOT_CONFIGURED,
    });
    expect(fetchImpl).not.toHaveBeenCalled();
  });

  it("ends a hanging request in the transport-failure text", async () => {
    vi.useFakeTimers();
    const fetchImpl = vi.fn(
      (_url: RequestInfo | URL, init?: RequestInit) =>
        new Promise<Response>((_resolve, reject) => {
          init?.signal?.addEventListener("abort", () =>
            reject(new DOMException("aborted", "AbortError")),
          );
        }),
    );
    const result = submitFeedback(SUBMISSION, {
      installId: "i",
      supabaseUrl: "http://127.0.0.1:9",
      fetchImpl,
      timeoutMs: 5_000,
    });
    await vi.advanceTimersByTimeAsync(5_000);
    await expect(result).resolves.toEqual({ ok: false, error: FEEDBACK_UNREACHABLE });
  });
});

describe("submitFeedback request", () => {
  it("posts the body's keys in order to the function path", async () => {
    const fetchImpl = stubFetch(respond(`{"issueUrl":"${ISSUE}"}`));
    await send(fetchImpl);
    const [url, init] = fetchImpl.mock.calls[0]!;
    expect(url).toBe("http://127.0.0.1:9/functions/v1/issue-forward");
    expect(init?.method).toBe("POST");
    expect(init?.body).toBe(
      JSON.stringify({
        category: "bug",
        message: "The seed step froze.",
        email: "ada@example.com",
        app: "Corvane",
        appVersion: "1.2.3",
        os: "linux",
        route: "/seed",
        installId: "install-1",
        diagnostics: { includeScreenshot: true, includeLogs: false },
      }),
    );
  });

  it("leaves out an absent e-mail and sends unknown for a missing version and system", async () => {
    const fetchImpl = stubFetch(respond("{}"));
    await send(fetchImpl, { email: undefined, diagnostics: { appName: "Corvane", route: "/" } });
    const body = sentBody(fetchImpl);
    expect(body).not.toHaveProperty("email");
    expect(body).toMatchObject({ appVersion: "unknown", os: "unknown", route: "/" });
  });

  it.each([
    [
      "a known key",
      "pk",
      { "Content-Type": "application/json", apikey: "pk", Authorization: "Bearer pk" },
    ],
    ["no key", undefined, { "Content-Type": "application/json" }],
  ])("sends the headers for %s", async (_name, anonKey, headers) => {
    const fetchImpl = stubFetch(respond("{}"));
    await submitFeedback(SUBMISSION, {
      installId: "i",
      supabaseUrl: "http://127.0.0.1:9",
      ...(anonKey !== undefined && { anonKey }),
      fetchImpl,
    });
    expect(fetchImpl.mock.calls[0]![1]?.headers).toEqual(headers);
  });

  it("takes the base URL and key from the page environment", async () => {
    vi.stubGlobal("process", {
      env: {
        NEXT_PUBLIC_SUPABASE_URL: "http://localhost:8",
        NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY: "env-key",
      },
    });
    const fetchImpl = stubFetch(respond("{}"));
    await submitFeedback(SUBMISSION, { installId: "i", fetchImpl });
    const [url, init] = fetchImpl.mock.calls[0]!;
    expect(url).toBe("http://localhost:8/functions/v1/issue-forward");
    expect(init?.headers).toMatchObject({ apikey: "env-key" });
  });
});
