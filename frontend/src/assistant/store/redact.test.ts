import { describe, expect, it } from "vitest";
import { buildDisclosure, buildSeedTarget } from "../guide/disclosure.ts";
import type { AgentRequest, AiThread } from "../types.ts";
import { createRedactor, REDACTED, withoutCredentials } from "./redact.ts";
import { CONTEXT, device, makeStore, stream } from "./testSupport.ts";
import type { AiStorage } from "./types.ts";

const R = REDACTED;

describe("withoutCredentials", () => {
  it.each([
    ["password=Hunter2Seed", `password=${R}`],
    [
      "host=localhost dbname=hospital user=alice password=Hunter2Seed",
      `host=localhost dbname=hospital user=${R} password=${R}`,
    ],
    [
      "Server=sql1;User ID=alice;PWD = 'it''s secret';Database=ehr",
      `Server=sql1;User ID=${R};PWD = ${R};Database=ehr`,
    ],
    ['the user_name="a b" and passwd=x&uid=bob,', `the user_name=${R} and passwd=${R}&uid=${R},`],
    [
      "sqlserver://sql1;user=alice;password=Hunter2Seed",
      `sqlserver://sql1;user=${R};password=${R}`,
    ],
    [
      '{"target":"h","password":"Hunter2Seed","User Id" : "alice"}',
      `{"target":"h","password":"${R}","User Id" : "${R}"}`,
    ],
    ["see postgres://alice:12#3/4@dbhost/clinic now", `see postgres://${R}@dbhost/clinic now`],
    ["mysql://alice@db/ehr", `mysql://${R}@db/ehr`],
    // In a "key=value;" list a value runs to the next ";"; braces and quotes hold ";" and blanks.
    ["Server=s;Password=correct horse battery8;Database=d", `Server=s;Password=${R};Database=d`],
    ["Server=s; User Id = alice smith ;Pwd=two words", `Server=s; User Id = ${R};Pwd=${R}`],
    ["Driver={x};Pwd={Brace;Tail7q};Uid=a", `Driver={x};Pwd=${R};Uid=${R}`],
    ["Pwd={Brace Blank5w}", `Pwd=${R}`],
    ["Pwd={a}}b;c} Server=s", `Pwd=${R} Server=s`],
    ["Pwd={unclosed; to the end", `Pwd=${R}`],
    ["first line password=abc def\nnext; line", `first line password=${R} def\nnext; line`],
    // What names no credential stays.
    ["Host=db;Database=ehr; role=user; passed=3", "Host=db;Database=ehr; role=user; passed=3"],
    ["The user asked for 3 tables.", "The user asked for 3 tables."],
    ["postgres · localhost/hospital", "postgres · localhost/hospital"],
  ])("%j", (text, redacted) => {
    expect(withoutCredentials(text)).toBe(redacted);
    expect(withoutCredentials(redacted)).toBe(redacted);
  });
});

describe("createRedactor", () => {
  it("clears the values of credential keys in tool calls, and of every text of a thread", () => {
    const thread: AiThread = {
      id: "t",
      title: "password=Hunter2Seed",
      mode: "guide",
      createdAt: "",
      updatedAt: "",
      archived: false,
      messages: [
        {
          id: "m",
          role: "assistant",
          content: "Seeded with user=alice password=Hunter2Seed.",
          timestamp: "",
          approvedPlan: ["connect as User Id=alice"],
          steps: [
            {
              toolCalls: [
                {
                  tool: "seed_target",
                  arguments: JSON.stringify({ target: { user: "alice", pwd: "Hunter2Seed" } }),
                  result: JSON.stringify({ note: "password=Hunter2Seed", user: { id: 3 } }),
                },
              ],
            },
          ],
        },
      ],
    };
    const json = createRedactor().threadJson(thread);
    expect(json).not.toMatch(/Hunter2Seed|alice/);
    expect(JSON.parse(json)).toEqual(createRedactor().thread(thread));
    const [call] = (JSON.parse(json) as AiThread).messages[0]!.steps![0]!.toolCalls;
    expect(JSON.parse(call!.arguments)).toEqual({ target: { user: R, pwd: R } });
    expect(JSON.parse(call!.result)).toEqual({ note: `password=${R}`, user: { id: 3 } });
  });
});

describe("a guided seed with a libpq target", () => {
  const connectionString = "host=localhost dbname=hospital user=alice password=Hunter2Seed";
  const leaks = /Hunter2Seed|alice/;

  it("sends, stores and exports no credential but the connection string itself", async () => {
    const target = { connectionString, provider: "postgres" as const };
    const report = { tableRowCounts: [{ tableName: "patients", rows: 40 }] };
    const seedTarget = buildSeedTarget(target, buildDisclosure(target, report));
    const sent: AgentRequest[] = [];
    const written: string[] = [];
    const storage: AiStorage = {
      getItem: () => null,
      setItem: (_key, value) => void written.push(value),
      removeItem: () => undefined,
    };
    // An echo of what the Bridge received, as a careless one would answer.
    const echo = `target ${seedTarget.summary} user=alice password=Hunter2Seed`;
    const { store } = makeStore({
      storage,
      clients: {
        agentStream: (request: AgentRequest) => {
          sent.push(request);
          return stream([
            { step: { toolCalls: [{ tool: "seed_target", arguments: echo, result: echo }] } },
            { done: true, status: "Success", finalAnswer: echo },
          ]);
        },
      },
    });
    await store.getState().submitAgent("Seed it", CONTEXT, {
      approvedPlan: ["Seed the target"],
      seedTarget,
    });

    expect(sent).toHaveLength(1);
    const { connectionString: passed, ...disclosed } = sent[0]!.seedTarget!;
    expect(passed).toBe(connectionString);
    expect(disclosed.summary).toBe("postgres · localhost/hospital");
    expect(JSON.stringify({ ...sent[0], seedTarget: disclosed })).not.toMatch(leaks);

    await store.threadStorage.settled();
    // Whatever reached either store: the thread rows and local storage.
    for (const change of device.writes) written.push(...change.put.map(([, json]) => json));
    expect(written.length).toBeGreaterThan(0);
    for (const text of written) expect(text).not.toMatch(leaks);
    const exported = JSON.stringify(store.getState().exportHistory());
    expect(exported).not.toMatch(leaks);
    expect(exported).toContain("postgres · localhost/hospital");
    // The memory copy is left as the Bridge answered.
    expect(store.getState().getActiveThread().messages[1]!.content).toBe(echo);
  });
});
