// A one-line description of a database target that never shows a credential. It reads URLs
// (also "scheme://host;key=value;…" and a "jdbc:" prefix), "key=value;…" lists and libpq's
// "key=value key=value"; a string it cannot read shows nothing of itself.

import { isCredentialKey, plainKey } from "./credentialKeys.ts";

const URL_SCHEME = /^(?:jdbc:)?[A-Za-z][A-Za-z0-9+.-]*:\/\//;
const HOST_KEYS = ["host", "server", "datasource", "hostaddr", "servername"];
const DATABASE_KEYS = ["database", "initialcatalog", "dbname", "databasename"];
// A name, an IPv4 or bracketed IPv6 address or a SQL Server instance, with an optional port.
const URL_HOST = /^(?:\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._~%\\-]*)(?::\d+)?$/;
// What no host or database shows: a sign that the string was read in the wrong form.
const MISREAD = /[=;'"@\p{Cc}]/u;
const LIBPQ_KEY = /[A-Za-z_][A-Za-z0-9_]*/y;

interface Place {
  host: string;
  database: string;
}

/** The pairs read, credentials left out (keys plain), and how many pairs there were. */
interface Read {
  pairs: Map<string, string>;
  count: number;
}

function keep(read: Read, key: string, value: string): void {
  read.count += 1;
  if (!isCredentialKey(key)) read.pairs.set(plainKey(key), value);
}

const isBlank = (c: string | undefined) => c !== undefined && /\s/.test(c);

/** A value after "=" up to the next ";"; quoted with ' or " (doubled inside) it may hold ";". */
function listValue(text: string, from: number): { value: string; end: number } | null {
  let i = from;
  while (isBlank(text[i])) i += 1;
  const quote = text[i];
  if (quote !== "'" && quote !== '"') {
    const end = text.indexOf(";", i);
    const stop = end < 0 ? text.length : end;
    return { value: text.slice(i, stop).trim(), end: stop };
  }
  let value = "";
  for (i += 1; ; i += 1) {
    if (i >= text.length) return null;
    if (text[i] !== quote) value += text[i];
    else if (text[i + 1] === quote) value += text[(i += 1)];
    else break;
  }
  for (i += 1; isBlank(text[i]); i += 1);
  if (i < text.length && text[i] !== ";") return null;
  return { value, end: i };
}

/** "key=value;…": a part without "=", or beginning with it, is skipped. */
function listPairs(text: string): Read | null {
  const read: Read = { pairs: new Map(), count: 0 };
  let i = 0;
  while (i < text.length) {
    const semicolon = text.indexOf(";", i);
    const equals = text.indexOf("=", i);
    if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
      i = semicolon < 0 ? text.length : semicolon + 1;
      continue;
    }
    const value = listValue(text, equals + 1);
    if (value === null) return null;
    const key = text.slice(i, equals).trim();
    if (key !== "") keep(read, key, value.value);
    i = value.end + 1;
  }
  return read;
}

/** libpq's "key=value key='quoted value'" (a backslash escapes); null unless all of it reads. */
function libpqPairs(text: string): Read | null {
  const read: Read = { pairs: new Map(), count: 0 };
  let i = 0;
  for (;;) {
    while (isBlank(text[i])) i += 1;
    if (i >= text.length) return read;
    LIBPQ_KEY.lastIndex = i;
    const key = LIBPQ_KEY.exec(text)?.[0];
    if (key === undefined) return null;
    for (i += key.length; isBlank(text[i]); i += 1);
    if (text[i] !== "=") return null;
    for (i += 1; isBlank(text[i]); i += 1);
    const quoted = text[i] === "'";
    if (quoted) i += 1;
    let value = "";
    for (; ; i += 1) {
      const c = text[i];
      if (c === undefined) {
        if (quoted) return null;
        break;
      }
      if (quoted ? c === "'" : isBlank(c)) break;
      if (!quoted && c === ";") return null;
      value += c === "\\" && i + 1 < text.length ? text[(i += 1)] : c;
    }
    if (quoted && (i += 1) < text.length && !isBlank(text[i])) return null;
    keep(read, key, value);
  }
}

const first = (pairs: Map<string, string>, keys: string[]) =>
  keys.map((key) => pairs.get(key)).find((value) => value !== undefined);

/** The place a key-value string names; "none" when it names none; null when unreadable. */
function pairsPlace(text: string): Place | "none" | null {
  const read = libpqPairs(text) ?? listPairs(text);
  if (read === null || read.count === 0) return null;
  const host = first(read.pairs, HOST_KEYS);
  const database = first(read.pairs, DATABASE_KEYS);
  if (host === undefined && database === undefined) return "none";
  return { host: host ?? "", database: database ?? "" };
}

/** Each "@" after the first ";" lies in a "key=value" part: the "@" belongs to a listed value. */
function atsInListedValues(authority: string): boolean {
  const semicolon = authority.indexOf(";");
  if (semicolon < 0 || authority.slice(0, semicolon).includes("@")) return false;
  return authority
    .slice(semicolon + 1)
    .split(";")
    .every((part) => !part.includes("@") || part.slice(0, part.indexOf("@")).includes("="));
}

/** scheme://[credentials@]host[:port][/database][?query][;key=value…]; the query is never read. */
function urlPlace(text: string): Place | null {
  const rest = text.replace(URL_SCHEME, "");
  // The authority ends at the first "/", "?" or "#"; its credentials end at its last "@".
  const authorityEnd = rest.search(/[/?#]/);
  const authority = authorityEnd < 0 ? rest : rest.slice(0, authorityEnd);
  const at = atsInListedValues(authority) ? -1 : authority.lastIndexOf("@");
  // An "@" in the path or the fragment: a password with "/" or "#" that was not escaped.
  const afterAuthority = authorityEnd < 0 ? "" : rest.slice(authorityEnd);
  if (at < 0 && afterAuthority.replace(/\?[^#]*/, "").includes("@")) return null;
  const afterCredentials = rest.slice(at + 1);
  const hostEnd = afterCredentials.search(/[/?#;]/);
  const host = hostEnd < 0 ? afterCredentials : afterCredentials.slice(0, hostEnd);
  if (!URL_HOST.test(host)) return null;
  let tail = hostEnd < 0 ? "" : afterCredentials.slice(hostEnd);
  let database = "";
  if (tail.startsWith("/")) {
    const pathEnd = tail.search(/[?#;]/);
    database = tail.slice(1, pathEnd < 0 ? tail.length : pathEnd);
    tail = pathEnd < 0 ? "" : tail.slice(pathEnd);
  }
  if (tail.startsWith(";")) {
    const read = listPairs(tail.slice(1));
    if (read === null) return null;
    database ||= first(read.pairs, DATABASE_KEYS) ?? "";
  }
  return { host, database };
}

export function targetLine(connectionString: string, provider: string): string {
  const text = connectionString.trim();
  if (text === "") return `${provider} target`;
  const place = URL_SCHEME.test(text) ? urlPlace(text) : pairsPlace(text);
  if (place === "none") return `${provider} target`;
  if (place === null || MISREAD.test(place.host) || MISREAD.test(place.database)) {
    return `${provider} · unreadable target`;
  }
  const database = place.database ? `/${place.database}` : "";
  return `${provider} · ${place.host || "host"}${database}`;
}
