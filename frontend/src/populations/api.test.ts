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
