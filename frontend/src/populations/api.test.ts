import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as api from "./api.ts";

const base = vi.hoisted(() => ({ url: "http://127.0.0.1:5102" }));
vi.mock("../bridge/base.ts", () => ({
  resolveBridgeBase: () => Promise.resolve(base.url),
  invalidateBridgeBase: () => {},
}));

interface Sent {
  method: string;
  url: string;
  contentType: string | null;
  body: unknown;
}

function stubFetch(answer: () => Response) {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
    const headers = new Headers(init.headers);
    sent.push({
      method: init.method ?? "GET",
      url,
      contentType: headers.get("Content-Type"),
      body: typeof init.body === "string" ? JSON.parse(init.body) : undefined,
    });
    return Promise.resolve(answer());
  });
  return sent;
}

const okAnswer = () => new Response('{"success":true,"data":{}}', { status: 200 });

afterEach(() => vi.unstubAllGlobals());

describe("population client requests", () => {
  const target = { connectionString: "Host=x;Database=y", provider: "postgres" as const };
  const config = { name: "a b", schemaRef: "", count: 5, format: "csv" as const };
  const cases: [string, () => Promise<unknown>, string, string, unknown][] = [
    ["connect", () => api.connect(target), "POST", "/api/corvane/connect", target],
    ["getSchema", () => api.getSchema(), "GET", "/api/corvane/schema", undefined],
    ["listLibrary", () => api.listLibrary(), "GET", "/api/corvane/library", undefined],
    ["use, space", () => api.useLibrarySchema("a b"), "POST", "/api/corvane/library/a%20b/use", {}],
    ["use, slash", () => api.useLibrarySchema("a/b"), "POST", "/api/corvane/library/a%2Fb/use", {}],
    [
      "uploadDdl without provider",
      () => api.uploadDdl("CREATE TABLE t (id int);"),
      "POST",
      "/api/corvane/schema/upload",
      { ddl: "CREATE TABLE t (id int);", provider: "postgres" },
    ],
    [
      "startLearning",
      () => api.startLearning({ sampleSize: 0 }),
      "POST",
      "/api/corvane/learn",
      { sampleSize: 0 },
    ],
    ["getProfiles", () => api.getProfiles(), "GET", "/api/corvane/profiles", undefined],
    [
      "startGeneration with unset keys",
      () => api.startGeneration({ count: 10, format: "sql", profile: undefined }),
      "POST",
      "/api/corvane/generate",
      { count: 10, format: "sql" },
    ],
    ["getProgress", () => api.getProgress("j 1"), "GET", "/api/corvane/generate/j 1", undefined],
    [
      "downloadPopulation",
      () => api.downloadPopulation("j-1", "a&b"),
      "GET",
      "/api/corvane/generate/j-1/download?format=a%26b",
      undefined,
    ],
    [
      "getAnalytics",
      () => api.getAnalytics("j-1"),
      "GET",
      "/api/corvane/generate/j-1/analytics",
      undefined,
    ],
    ["saveConfig", () => api.saveConfig(config), "POST", "/api/corvane/config", config],
    ["listConfigs", () => api.listConfigs(), "GET", "/api/corvane/config", undefined],
    ["getConfig", () => api.getConfig("a/b"), "GET", "/api/corvane/config/a%2Fb", undefined],
    [
      "exportConfigRecipe",
      () => api.exportConfigRecipe(config, "a b"),
      "POST",
      "/api/recipe/export",
      { corvanePopulationConfig: config, title: "a b" },
    ],
    ["dryRun", () => api.dryRun(target), "POST", "/api/corvane/seed/dry-run", target],
    ["seed", () => api.seed(target), "POST", "/api/corvane/seed", target],
    [
      "cleanup",
      () => api.cleanup("Host=x;Database=y", "postgres"),
      "DELETE",
      "/api/corvane/seed/cleanup?connectionString=Host%3Dx%3BDatabase%3Dy&provider=postgres",
      undefined,
    ],
    [
      "cleanup with a space",
      () => api.cleanup("a b", "sqlite"),
      "DELETE",
      "/api/corvane/seed/cleanup?connectionString=a+b&provider=sqlite",
      undefined,
    ],
  ];

  it.each(cases)("%s", async (_name, call, method, path, body) => {
    const sent = stubFetch(okAnswer);
    await expect(call()).resolves.toEqual({ success: true, data: {} });
    expect(sent).toEqual([
      {
        method,
        url: base.url + path,
        contentType: body === undefined ? null : "application/json",
        body,
      },
    ]);
  });
});

describe("population client answers", () => {
  it("hands on a JSON body whatever the status", async () => {
    const envelope = { success: false, error: { code: "NOT_FOUND", message: "No such schema" } };
    stubFetch(() => new Response(JSON.stringify(envelope), { status: 404 }));
    await expect(api.useLibrarySchema("nope")).resolves.toEqual(envelope);
  });

  it.each([
    ["an HTML page", "<html>Not Found</html>", 404],
    ["an empty body", "", 502],
  ])("answers a malformed-answer envelope for %s", async (_name, text, status) => {
    stubFetch(() => new Response(text, { status }));
    const result = await api.getSchema();
    expect(result.success).toBe(false);
    expect(api.isMalformedAnswer(result)).toBe(true);
    expect(result.error?.message).toContain(String(status));
  });

  it.each([
    ["null", "null"],
    ["a number", "5"],
    ["a string", '"ok"'],
    ["a list", '[{"success":true}]'],
    ["a boolean", "true"],
  ])("answers a malformed-answer envelope for %s", async (_name, text) => {
    stubFetch(() => new Response(text, { status: 200 }));
    const result = await api.getProgress("j-1");
    expect(result.success).toBe(false);
    expect(api.isMalformedAnswer(result)).toBe(true);
  });

  it("hands on an object without success, which callers read as unsuccessful", async () => {
    stubFetch(() => new Response('{"data":{"jobId":"j"}}', { status: 200 }));
    const result = await api.startGeneration({ count: 1, format: "sql" });
    expect(result).toEqual({ data: { jobId: "j" } });
    expect(result.success).toBeFalsy();
  });

  it("keeps the order the Bridge sent the analytics' labels in", async () => {
    const text =
      '{"success":true,"data":{"totalPatients":3,' +
      '"ageGroupDistribution":{"65+":1,"0":2,"18":3},"sexDistribution":{"F":1,"M":2},' +
      '"raceDistribution":{},"topDiagnoses":{"E11":4,"401":5,"250":3},"note":{"2":"b","1":"a"}}}';
    stubFetch(() => new Response(text, { status: 200 }));
    await expect(api.getAnalytics("j-1")).resolves.toEqual({
      success: true,
      data: {
        totalPatients: 3,
        ageGroupDistribution: [
          ["65+", 1],
          ["0", 2],
          ["18", 3],
        ],
        sexDistribution: [
          ["F", 1],
          ["M", 2],
        ],
        raceDistribution: [],
        topDiagnoses: [
          ["E11", 4],
          ["401", 5],
          ["250", 3],
        ],
        note: { 1: "a", 2: "b" },
      },
    });
  });

  it.each([
    ["a missing distribution", '{"success":true,"data":{"totalPatients":1}}', undefined],
    ["a list", '{"success":true,"data":{"sexDistribution":[["F",1]]}}', []],
    ["null", '{"success":true,"data":{"sexDistribution":null}}', []],
  ])("reads %s as no analytics pairs", async (_name, text, pairs) => {
    stubFetch(() => new Response(text, { status: 200 }));
    const result = await api.getAnalytics("j-1");
    expect(result.data?.sexDistribution).toEqual(pairs);
  });

  it("answers a malformed-answer envelope for analytics that are not JSON", async () => {
    stubFetch(() => new Response("<html></html>", { status: 500 }));
    expect(api.isMalformedAnswer(await api.getAnalytics("j-1"))).toBe(true);
  });

  describe("with nothing listening", () => {
    // Port 1 on loopback: connecting is refused.
    beforeEach(() => {
      base.url = "http://127.0.0.1:1";
    });

    it.each([
      ["getSchema", () => api.getSchema()],
      ["startGeneration", () => api.startGeneration({ count: 1, format: "sql" })],
      ["cleanup", () => api.cleanup("x", "postgres")],
    ])("%s answers the network error", async (_name, call) => {
      const result = await call();
      expect(result).toEqual({
        success: false,
        error: { code: "NETWORK_ERROR", message: "Cannot reach Corvane API" },
      });
      expect(api.isMalformedAnswer(result)).toBe(false);
    });
  });
});

describe("population client time limits", () => {
  beforeEach(() => {
    base.url = "http://127.0.0.1:5102";
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  const aborted = new Set<string>();
  /** A Bridge that takes the request and never answers, or answers headers and never the body. */
  function stubSilentBridge(kind: "no answer" | "no body") {
    aborted.clear();
    vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
      init.signal?.addEventListener("abort", () => aborted.add(url));
      if (kind === "no answer") return new Promise(() => {});
      const body = new ReadableStream({ start() {} });
      return Promise.resolve(new Response(body, { status: 200 }));
    });
  }

  const { ordinary, long, bulk } = api.CALL_LIMITS;
  const target = { connectionString: "x", provider: "postgres" as const };
  const limits: [string, () => Promise<api.BridgeResult<unknown>>, number][] = [
    ["getProgress", () => api.getProgress("j"), ordinary],
    ["startGeneration", () => api.startGeneration({ count: 1, format: "sql" }), ordinary],
    ["getAnalytics", () => api.getAnalytics("j"), ordinary],
    ["connect", () => api.connect(target), long],
    ["uploadDdl", () => api.uploadDdl("CREATE TABLE t (id int);"), long],
    ["startLearning", () => api.startLearning({ sampleSize: 1 }), long],
    ["dryRun", () => api.dryRun(target), long],
    ["cleanup", () => api.cleanup("x", "postgres"), long],
    ["seed", () => api.seed(target), bulk],
    ["downloadPopulation", () => api.downloadPopulation("j", "sql"), bulk],
    ["own download limit", () => api.downloadPopulation("j", "sql", { timeoutMs: 50 }), 50],
  ];

  it.each(limits)("%s fails once its limit has passed", async (_name, call, limit) => {
    stubSilentBridge("no answer");
    let result: api.BridgeResult<unknown> | null = null;
    void call().then((answer) => (result = answer));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(result).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual({
      success: false,
      error: { code: "NETWORK_ERROR", message: "Cannot reach Corvane API" },
    });
    expect(aborted.size).toBe(1);
  });

  it("fails a call whose body never ends", async () => {
    stubSilentBridge("no body");
    const answer = api.getSchema();
    await vi.advanceTimersByTimeAsync(ordinary);
    await expect(answer).resolves.toMatchObject({ error: { code: "NETWORK_ERROR" } });
  });
});
