import { describe, expect, it } from "vitest";
import { targetLine } from "./targetLine.ts";

describe("targetLine", () => {
  it.each([
    ["postgres://alice:s3cret@dbhost:5433/clinic", "postgres", "postgres · dbhost:5433/clinic"],
    ["postgresql+psycopg://dbhost", "postgres", "postgres · dbhost"],
    ["Server=sql1;Database=ehr;User Id=sa;Password=hunter2", "sqlserver", "sqlserver · sql1/ehr"],
    ["Data Source=/var/lib/app/data.db", "sqlite", "sqlite · /var/lib/app/data.db"],
    [" host = h ; pwd=x;=skipped;junk; Initial Catalog = cat ", "mysql", "mysql · h/cat"],
    ["Database=ehr;Uid=sa", "sqlserver", "sqlserver · host/ehr"],
    ["Timeout=30;Pooling=true", "postgres", "postgres target"],
    ["   ", "sqlite", "sqlite target"],
  ])("%j under %s reads %j", (connection, provider, line) => {
    expect(targetLine(connection, provider)).toBe(line);
  });

  it("never shows a user name or password", () => {
    const lines = [
      targetLine("postgres://alice:s3cret@dbhost:5433/clinic", "postgres"),
      targetLine("Server=s;User Id=alice;Password=s3cret;Username=alice;Pwd=s3cret", "sqlserver"),
    ];
    for (const line of lines) expect(line).not.toMatch(/alice|s3cret/);
  });
});
