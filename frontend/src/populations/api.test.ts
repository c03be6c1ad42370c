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

const okAnswer = () => new Response('{"success":true}', { status: 200 });

afterEach(() => vi.unstubAllGlobals());

/** Answers every request with `body` as JSON. */
function answerWith(body: unknown, status = 200) {
  return stubFetch(() => new Response(JSON.stringify(body), { status }));
}

// Answers as the stand-in Bridge sends them.
const SCHEMA = {
  tables: [
    {
      name: "encounters",
      classification: "Encounter",
      confidence: 0.76,
      columns: [
        {
          name: "id",
          dataType: "bigint",
          isPrimaryKey: true,
          isForeignKey: false,
          nullable: false,
        },
        {
          name: "clinic_id",
          dataType: "int",
          isPrimaryKey: false,
          isForeignKey: true,
          nullable: true,
          referencedTable: "clinics",
          referencedColumn: "id",
        },
      ],
    },
  ],
  relationships: [{ fromTable: "encounters", toTable: "clinics", cardinality: "many-to-one" }],
  mermaidDiagram: "erDiagram\n",
};
const LIBRARY = [
  {
    name: "clinic-demo",
    displayName: "Clinic demo",
    description: "A clinic",
    category: "Ambulatory",
    tableCount: 2,
    relationshipCount: 1,
    version: "1.0",
    tags: ["demo"],
  },
];
const PROFILE = { name: "p-1", tableCount: 2, rowCount: 2000, createdAt: "2026-03-08T12:00:00Z" };
const PROGRESS = {
  status: "running",
  progressPercent: 12.5,
  generatedCount: 125,
  totalCount: 1000,
  validationErrorCount: 0,
  startedAt: "2026-03-08T12:00:00Z",
};
const ANALYTICS = {
  totalPatients: 3,
  totalDiagnoses: 2,
  totalLabResults: 1,
  ageGroupDistribution: { "0-17": 1, "65+": 2 },
  sexDistribution: { F: 3 },
  raceDistribution: {},
  topDiagnoses: { E11: 2 },
};
const CONFIG = { name: "c", schemaRef: "", count: 5, format: "csv", geographicFocus: "Ohio" };
const PLAN = {
  tableRowCounts: [{ tableName: "patients", rows: 5 }],
  fkIntegrity: [
    {
      constraintName: "fk_patients_clinic_id",
      fromTable: "patients",
      toTable: "clinics",
      passed: true,
      violationCount: 0,
    },
  ],
};
const TARGET = { connectionString: "Host=x;Database=y", provider: "postgres" as const };
const REQUEST = { count: 1, format: "sql" as const };
const SAVED = { name: "c", schemaRef: "", count: 5, format: "csv" as const };

describe("population client requests", () => {
  const target = TARGET;
  const config = { ...SAVED, name: "a b" };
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
    await expect(call()).resolves.toEqual({ success: true });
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

  it("keeps the order the Bridge sent the analytics' labels in", async () => {
    const text =
      '{"success":true,"data":{"totalPatients":3,"totalDiagnoses":0,"totalLabResults":0,' +
      '"ageGroupDistribution":{"65+":1,"0":2,"18":3},"sexDistribution":{"F":1,"M":2},' +
      '"raceDistribution":{},"topDiagnoses":{"E11":4,"401":5,"250":3},"note":{"2":"b","1":"a"}}}';
    stubFetch(() => new Response(text, { status: 200 }));
    await expect(api.getAnalytics("j-1")).resolves.toEqual({
      success: true,
      data: {
        totalPatients: 3,
        totalDiagnoses: 0,
        totalLabResults: 0,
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
    ["a list", [["F", 1]]],
    ["null", null],
  ])("reads a distribution sent as %s as no pairs", async (_name, sent) => {
    const data = { ...ANALYTICS, sexDistribution: sent };
    stubFetch(() => new Response(JSON.stringify({ success: true, data }), { status: 200 }));
    const result = await api.getAnalytics("j-1");
    expect(result.data?.sexDistribution).toEqual([]);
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

type Call = () => Promise<api.BridgeResult<unknown>>;

describe("population client records", () => {
  const calls: Record<string, Call> = {
    connect: () => api.connect(TARGET),
    getSchema: () => api.getSchema(),
    useLibrarySchema: () => api.useLibrarySchema("clinic-demo"),
    listLibrary: () => api.listLibrary(),
    uploadDdl: () => api.uploadDdl("CREATE TABLE t (id int);"),
    startLearning: () => api.startLearning({ sampleSize: 10 }),
    getProfiles: () => api.getProfiles(),
    startGeneration: () => api.startGeneration(REQUEST),
    getProgress: () => api.getProgress("j-1"),
    downloadPopulation: () => api.downloadPopulation("j-1", "csv"),
    getAnalytics: () => api.getAnalytics("j-1"),
    saveConfig: () => api.saveConfig(SAVED),
    listConfigs: () => api.listConfigs(),
    getConfig: () => api.getConfig("c"),
    exportConfigRecipe: () => api.exportConfigRecipe(SAVED, "c"),
    dryRun: () => api.dryRun(TARGET),
    seed: () => api.seed(TARGET),
    cleanup: () => api.cleanup("Host=x", "postgres"),
  };

  // [call, data sent, data read when it is not the data sent]
  const accepted: [string, unknown, unknown?][] = [
    ["connect", { ...SCHEMA, warnings: ["No database was contacted"] }],
    ["getSchema", SCHEMA],
    ["getSchema", { tables: [], relationships: [] }],
    ["useLibrarySchema", SCHEMA],
    ["listLibrary", LIBRARY],
    ["listLibrary", []],
    ["uploadDdl", { schema: SCHEMA, warnings: ["Skipped a statement"] }],
    ["uploadDdl", { schema: SCHEMA }],
    ["startLearning", { profile: PROFILE }],
    ["getProfiles", [PROFILE]],
    ["startGeneration", { jobId: "job-1-a1b2c3" }],
    ["getProgress", PROGRESS],
    ["getProgress", { status: "pending", progressPercent: 0 }],
    [
      "getProgress",
      { ...PROGRESS, status: "complete", completedAt: "2026-03-08T12:01:00Z", error: "late" },
    ],
    ["downloadPopulation", { files: { "a.csv": "A", "b.csv": "" } }],
    ["downloadPopulation", {}],
    [
      "getAnalytics",
      ANALYTICS,
      {
        ...ANALYTICS,
        ageGroupDistribution: [
          ["0-17", 1],
          ["65+", 2],
        ],
        sexDistribution: [["F", 3]],
        raceDistribution: [],
        topDiagnoses: [["E11", 2]],
      },
    ],
    ["saveConfig", "anything"],
    ["listConfigs", [CONFIG, { ...SAVED, seed: 7, edgeCaseProfile: "oncology", profileRef: "p" }]],
    ["getConfig", CONFIG],
    ["exportConfigRecipe", { link: "http://localhost:5102/api/recipe/r-1", recipeId: "r-1" }],
    ["dryRun", { sql: "INSERT INTO patients …", ...PLAN, targetTables: ["patients"] }],
    ["seed", { message: "Seeded 5 rows into 1 table.", ...PLAN }],
    ["seed", {}],
    ["cleanup", { removedRows: 5 }],
  ];

  it.each(accepted)("%s reads a well-formed answer", async (name, data, read = data) => {
    answerWith({ success: true, data });
    await expect(calls[name]()).resolves.toEqual({ success: true, data: read });
  });

  // [call, data sent, the field at fault as the message names it]
  const faults: [string, unknown, string][] = [
    ["getProgress", { ...PROGRESS, status: undefined }, "data.status is missing"],
    ["getProgress", { ...PROGRESS, status: 3 }, "data.status is not text"],
    ["getProgress", { ...PROGRESS, progressPercent: "50" }, "data.progressPercent is not a number"],
    ["getProgress", { ...PROGRESS, progressPercent: null }, "data.progressPercent is null"],
    ["getProgress", { ...PROGRESS, totalCount: "1000" }, "data.totalCount is not a number"],
    ["getProgress", { ...PROGRESS, startedAt: 5 }, "data.startedAt is not text"],
    ["getProgress", { ...PROGRESS, error: { text: "x" } }, "data.error is not text"],
    ["getProgress", "running", "data is not an object"],
    ["getSchema", { relationships: [] }, "data.tables is missing"],
    ["getSchema", { ...SCHEMA, tables: {} }, "data.tables is not a list"],
    [
      "getSchema",
      { ...SCHEMA, tables: [{ ...SCHEMA.tables[0], confidence: "high" }] },
      "data.tables[0].confidence is not a number",
    ],
    [
      "getSchema",
      {
        ...SCHEMA,
        tables: [
          {
            ...SCHEMA.tables[0],
            columns: [{ ...SCHEMA.tables[0]?.columns[0], isPrimaryKey: "yes" }],
          },
        ],
      },
      "data.tables[0].columns[0].isPrimaryKey is not true or false",
    ],
    [
      "getSchema",
      { ...SCHEMA, relationships: [{ fromTable: "a", cardinality: "1" }] },
      "data.relationships[0].toTable is missing",
    ],
    ["getSchema", { ...SCHEMA, mermaidDiagram: 1 }, "data.mermaidDiagram is not text"],
    ["connect", { ...SCHEMA, tables: "patients" }, "data.tables is not a list"],
    [
      "useLibrarySchema",
      { ...SCHEMA, tables: [{ ...SCHEMA.tables[0], name: undefined }] },
      "data.tables[0].name is missing",
    ],
    ["listLibrary", { entries: LIBRARY }, "data is not a list"],
    ["listLibrary", [{ ...LIBRARY[0], tags: undefined }], "data[0].tags is missing"],
    ["listLibrary", [{ ...LIBRARY[0], tableCount: "2" }], "data[0].tableCount is not a number"],
    ["uploadDdl", { warnings: [] }, "data.schema is missing"],
    ["uploadDdl", { schema: SCHEMA, warnings: [1] }, "data.warnings[0] is not text"],
    ["getProfiles", [{ ...PROFILE, createdAt: undefined }], "data[0].createdAt is missing"],
    ["getProfiles", [{ ...PROFILE, rowCount: "many" }], "data[0].rowCount is not a number"],
    ["startGeneration", { id: "j" }, "data.jobId is missing"],
    ["startGeneration", { jobId: 7 }, "data.jobId is not text"],
    ["downloadPopulation", { files: { "a.csv": 1 } }, "data.files.a.csv is not text"],
    ["downloadPopulation", { files: ["A"] }, "data.files is not an object"],
    ["getAnalytics", { ...ANALYTICS, totalPatients: undefined }, "data.totalPatients is missing"],
    [
      "getAnalytics",
      { ...ANALYTICS, ageGroupDistribution: undefined },
      "data.ageGroupDistribution is missing",
    ],
    [
      "getAnalytics",
      { ...ANALYTICS, topDiagnoses: { E11: "2" } },
      "data.topDiagnoses[0][1] is not a number",
    ],
    ["listConfigs", [{ ...CONFIG, name: undefined }], "data[0].name is missing"],
    [
      "listConfigs",
      [{ ...CONFIG, format: "xml" }],
      'data[0].format is not one of "sql", "csv", "hl7", "fhir"',
    ],
    ["getConfig", { ...CONFIG, count: "5" }, "data.count is not a number"],
    ["getConfig", { ...CONFIG, schemaRef: undefined }, "data.schemaRef is missing"],
    [
      "getConfig",
      { ...CONFIG, edgeCaseProfile: "rare" },
      'data.edgeCaseProfile is not one of "pediatric", "geriatric", "oncology", "maternal"',
    ],
    ["exportConfigRecipe", { recipeId: "r-1" }, "data.link is missing"],
    ["exportConfigRecipe", { link: "l", recipeId: 1 }, "data.recipeId is not text"],
    [
      "dryRun",
      { ...PLAN, tableRowCounts: [{ tableName: "patients" }] },
      "data.tableRowCounts[0].rows is missing",
    ],
    [
      "dryRun",
      { ...PLAN, fkIntegrity: [{ ...PLAN.fkIntegrity[0], passed: "true" }] },
      "data.fkIntegrity[0].passed is not true or false",
    ],
    ["dryRun", { sql: ["INSERT"] }, "data.sql is not text"],
    ["seed", { message: 5 }, "data.message is not text"],
  ];

  it.each(faults)("%s answers a clear error for %j", async (name, data, field) => {
    answerWith({ success: true, data });
    const result = await calls[name]();
    expect(result).toEqual({
      success: false,
      error: {
        code: "MALFORMED_RESPONSE",
        message: `The Bridge returned an unexpected response (payload does not match the expected shape: ${field})`,
      },
    });
    // Its message names the field; views do not read it as a Bridge they cannot reach.
    expect(api.isMalformedAnswer(result)).toBe(false);
  });

  it("reads an optional field sent as null as absent", async () => {
    answerWith({ success: true, data: { ...PROGRESS, completedAt: null, totalCount: null } });
    const result = await api.getProgress("j-1");
    expect(result.success).toBe(true);
    expect(result.data?.completedAt).toBeUndefined();
    expect(result.data?.totalCount).toBeUndefined();
    expect(result.data?.status).toBe("running");
  });

  it.each([
    ["an answer without success", { data: { jobId: "j" } }, "success is missing"],
    [
      "a success that is text",
      { success: "yes", data: { jobId: "j" } },
      "success is not true or false",
    ],
    ["an error that is text", { success: false, error: "boom" }, "error is not an object"],
    [
      "an error without message",
      { success: false, error: { code: "X" } },
      "error.message is missing",
    ],
    [
      "a message that is no text",
      { success: false, error: { message: 5 } },
      "error.message is not text",
    ],
  ])("answers a clear error for %s", async (_name, body, field) => {
    answerWith(body);
    const result = await api.startGeneration(REQUEST);
    expect(result.error).toEqual({
      code: "MALFORMED_RESPONSE",
      message: `The Bridge returned an unexpected response (body is not a { success, data, error } envelope: ${field})`,
    });
    expect(api.isMalformedAnswer(result)).toBe(false);
  });

  it.each([
    [
      "a null error beside the data",
      { success: true, data: { jobId: "j" }, error: null },
      { success: true, data: { jobId: "j" } },
    ],
    ["null data", { success: true, data: null }, { success: true }],
    [
      "an error without code",
      { success: false, error: { message: "No schema", code: null } },
      { success: false, error: { code: "UNKNOWN_ERROR", message: "No schema" } },
    ],
    [
      "a failure's data, which nobody reads",
      { success: false, data: { jobId: 5 }, error: { code: "NO_SCHEMA", message: "Load one" } },
      { success: false, error: { code: "NO_SCHEMA", message: "Load one" } },
    ],
  ])("reads %s", async (_name, body, read) => {
    answerWith(body, 409);
    await expect(api.startGeneration(REQUEST)).resolves.toEqual(read);
  });
});
