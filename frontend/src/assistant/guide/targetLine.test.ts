import { describe, expect, it } from "vitest";
import { isCredentialKey } from "./credentialKeys.ts";
import { targetLine } from "./targetLine.ts";

const UNREADABLE = "postgres · unreadable target";

describe("targetLine", () => {
  it.each([
    // URLs: the authority ends at the first "/", "?" or "#"; an unescaped "@" or ":" in the
    // password stays inside it.
    ["postgres://alice:s3cret@dbhost:5433/clinic", "postgres", "postgres · dbhost:5433/clinic"],
    ["postgresql+psycopg://dbhost", "postgres", "postgres · dbhost"],
    ["postgres://alice:a@b:c@dbhost:5432/clinic", "postgres", "postgres · dbhost:5432/clinic"],
    ["postgres://alice:pa;ss@dbhost/clinic", "postgres", "postgres · dbhost/clinic"],
    ["postgres://dbhost/clinic?user=alice&password=p;w", "postgres", "postgres · dbhost/clinic"],
    [
      "postgresql://db1.example.org/hospital?user=qa_url9&password=AtSign@Frag2027x",
      "postgres",
      "postgres · db1.example.org/hospital",
    ],
    ["postgres://db1?password=a@b#x", "postgres", "postgres · db1"],
    // A "/" or "#" in a password that was not escaped ends the authority early: unreadable.
    ["postgres://alice:12#34@dbhost/clinic", "postgres", UNREADABLE],
    ["postgres://alice:a/b@c#d:e@dbhost:5432/clinic", "postgres", UNREADABLE],
    ["postgres://alice:99/x@dbhost", "postgres", UNREADABLE],
    ["postgres://alice:secret/x@dbhost", "postgres", UNREADABLE],
    ["mysql://[::1]:3306/ehr", "mysql", "mysql · [::1]:3306/ehr"],
    ["sqlite:///var/lib/app.db", "sqlite", "sqlite · host/var/lib/app.db"],
    // JDBC-like: parameters after the host.
    [
      "sqlserver://sql1;databaseName=ehr;user=alice;password=Hunter2Seed",
      "sqlserver",
      "sqlserver · sql1/ehr",
    ],
    [
      "jdbc:sqlserver://sql1\\ehr:1433;database=clinic;user=alice;password='a;b'",
      "sqlserver",
      "sqlserver · sql1\\ehr:1433/clinic",
    ],
    [
      "sqlserver://sql1;databaseName=ehr;password=P@ss;user=a@corp",
      "sqlserver",
      "sqlserver · sql1/ehr",
    ],
    // "key=value;" lists, values quoted with ' or ".
    ["Server=sql1;Database=ehr;User Id=sa;Password=hunter2", "sqlserver", "sqlserver · sql1/ehr"],
    ["Data Source=/var/lib/app/data.db", "sqlite", "sqlite · /var/lib/app/data.db"],
    [" host = h ; pwd=x;=skipped;junk; Initial Catalog = cat ", "mysql", "mysql · h/cat"],
    ["Database=ehr;Uid=sa", "sqlserver", "sqlserver · host/ehr"],
    ['Password="a;Server=evil";Server=sql1;Database=ehr', "sqlserver", "sqlserver · sql1/ehr"],
    ["Password='it''s;x';Host=h", "postgres", "postgres · h"],
    ["Timeout=30;Pooling=true", "postgres", "postgres target"],
    // libpq's "key=value key=value".
    [
      "host=localhost dbname=hospital user=alice password=Hunter2Seed",
      "postgres",
      "postgres · localhost/hospital",
    ],
    [
      "host = db1  port=5433 dbname='my db' password='p w\\'x;y' user=alice",
      "postgres",
      "postgres · db1/my db",
    ],
    ["   ", "sqlite", "sqlite target"],
    // Unreadable: nothing of the string is shown.
    ["just some words alice Hunter2Seed", "postgres", UNREADABLE],
    ["postgres://alice:Hunter2Seed@db host/x", "postgres", UNREADABLE],
    ["Host=h;Password='Hunter2Seed", "postgres", UNREADABLE],
    ["host=h password='Hunter2Seed", "postgres", UNREADABLE],
    ["Host=h user=alice password=Hunter2Seed;Database=d", "postgres", UNREADABLE],
    ["host=h password=Hunter2;Seed", "postgres", UNREADABLE],
    ["sqlserver://sql1;password='Hunter2Seed", "sqlserver", "sqlserver · unreadable target"],
  ])("%j under %s reads %j", (connection, provider, line) => {
    expect(targetLine(connection, provider)).toBe(line);
  });

  it.each([
    "postgres://alice:Hunter2Seed@dbhost:5433/clinic",
    "postgres://alice:Hunter2#Seed@dbhost/clinic",
    "postgres://alice:12#Hunter2Seed@dbhost/clinic",
    "postgres://alice:12/Hunter2Seed@dbhost",
    "postgresql://dbhost/clinic?user=alice&password=Hunter2@Seed",
    "postgresql://dbhost?password=Hunter2@Seed",
    "sqlserver://sql1;user=alice;password=Hunter2@Seed",
    "host=localhost dbname=hospital user=alice password=Hunter2Seed",
    "sqlserver://sql1;databaseName=ehr;user=alice;password=Hunter2Seed",
    "Server=s;User ID=alice;Password=Hunter2Seed;Username=alice;PWD=Hunter2Seed",
    "Host=h;user_name=alice;passwd=Hunter2Seed;userid=alice;sslpassword=Hunter2Seed",
    "Host=h;Database=alice",
  ])("never shows a user name or password: %j", (connection) => {
    const line = targetLine(connection, "postgres");
    expect(line.replace("/alice", "")).not.toMatch(/alice|Hunter2|Seed/);
  });
});

describe("isCredentialKey", () => {
  it.each([
    ["password", true],
    ["PWD", true],
    ["passwd", true],
    ["sslpassword", true],
    ["user", true],
    ["User ID", true],
    ["user_name", true],
    ["userid", true],
    ["UID", true],
    ["Username", true],
    ["host", false],
    ["dbname", false],
    ["Initial Catalog", false],
    ["passfile", false],
  ])("%s: %s", (key, credential) => {
    expect(isCredentialKey(key)).toBe(credential);
  });
});
