// A one-line description of a database target that never shows a credential.

const URL_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;
const CREDENTIAL_KEYS = new Set(["password", "pwd", "user id", "uid", "username"]);
const HOST_KEYS = ["host", "server", "data source", "datasource"];
const DATABASE_KEYS = ["database", "initial catalog"];

interface Place {
  host: string;
  database: string;
}

function fromUrl(text: string): Place | null {
  try {
    const url = new URL(text);
    const host = url.port ? `${url.hostname}:${url.port}` : url.hostname;
    return { host, database: url.pathname.replace(/^\//, "") };
  } catch {
    return null;
  }
}

function fromPairs(text: string): Place | null {
  const pairs = new Map<string, string>();
  for (const part of text.split(";")) {
    const equals = part.indexOf("=");
    if (equals <= 0) continue;
    const key = part.slice(0, equals).trim().toLowerCase();
    if (CREDENTIAL_KEYS.has(key)) continue;
    pairs.set(key, part.slice(equals + 1).trim());
  }
  const first = (keys: string[]) => keys.map((key) => pairs.get(key)).find((v) => v !== undefined);
  const host = first(HOST_KEYS);
  const database = first(DATABASE_KEYS);
  if (host === undefined && database === undefined) return null;
  return { host: host ?? "", database: database ?? "" };
}

export function targetLine(connectionString: string, provider: string): string {
  const text = connectionString.trim();
  const place = text === "" ? null : (URL_SCHEME.test(text) && fromUrl(text)) || fromPairs(text);
  if (place === null) return `${provider} target`;
  const database = place.database ? `/${place.database}` : "";
  return `${provider} · ${place.host || "host"}${database}`;
}
