import { isCredentialKey } from "../guide/credentialKeys.ts";

// Texts without their credentials: the value of every credential key ("password=…",
// "User ID=…", "\"pwd\": \"…\"") and the user and password of every URL
// ("scheme://user:password@host").

export const REDACTED = "[redacted]";

// A key of one or two words and "=". Its value is quoted with ' or " (backslash or doubled
// quote inside), or held in braces ("}}" inside); an unclosed one runs to the end. Otherwise, in a
// "key=value;" list, the value runs to the next ";" or line break; elsewhere to a blank, ";", "&",
// "," or '"'.
const KEY = /(^|[^\w.-])([A-Za-z][\w.-]*(?: [A-Za-z]\w*)?)(\s*=\s*)/g;
const JSON_PAIR = /"([^"\\]{1,64})"(\s*:\s*)"(?:[^"\\]|\\.)*"/g;
const URL_CREDENTIALS = /(^|[^A-Za-z0-9+.-])([A-Za-z][A-Za-z0-9+.-]*:\/\/)[^\s"]*@/g;

function namesCredential(key: string): boolean {
  return isCredentialKey(key) || isCredentialKey(key.slice(key.lastIndexOf(" ") + 1));
}

function enclosedEnd(text: string, from: number): number {
  const close = text[from] === "{" ? "}" : text[from];
  for (let i = from + 1; i < text.length; i += 1) {
    if (close !== "}" && text[i] === "\\") i += 1;
    else if (text[i] === close) {
      if (text[i + 1] !== close) return i + 1;
      i += 1;
    }
  }
  return text.length;
}

function lineEnd(text: string, from: number, stops: RegExp): number {
  stops.lastIndex = from;
  const stop = stops.exec(text);
  return stop === null ? text.length : stop.index;
}

const LIST_STOP = /[;\r\n]/g;
const WORD_STOP = /[\s;&,"]/g;

/** Where the value that begins at `from` ends; `listed` when its key follows a ";". */
function valueEnd(text: string, from: number, listed: boolean): number {
  const c = text[from];
  if (c === "'" || c === '"' || c === "{") return enclosedEnd(text, from);
  const listEnd = lineEnd(text, from, LIST_STOP);
  const inList = listed || text[listEnd] === ";";
  return inList ? listEnd : lineEnd(text, from, WORD_STOP);
}

/** One "key=" found: where it starts and its value starts, and for a credential its value. */
export interface PairFound {
  index: number;
  from: number;
  /** Where the credential's value ends, and whether more text could move that end. */
  value?: { end: number; open: boolean };
}

/** Whether text that follows could end a value that begins at `from` elsewhere than `end`. */
function valueOpen(text: string, from: number, end: number): boolean {
  const c = text[from];
  if (c === "'" || c === '"' || c === "{") return end >= text.length;
  return lineEnd(text, from, LIST_STOP) >= text.length;
}

/** `text` without the values of credential keys; `found` hears each key found. */
export function withoutPairValues(text: string, found?: (pair: PairFound) => void): string {
  let result = "";
  let copied = 0;
  KEY.lastIndex = 0;
  for (let match = KEY.exec(text); match !== null; match = KEY.exec(text)) {
    const [whole, before, key] = match;
    const from = match.index + whole.length;
    if (!namesCredential(key!)) {
      found?.({ index: match.index, from });
      // A value may itself hold pairs: look on from its start.
      KEY.lastIndex = from;
      continue;
    }
    let back = match.index + before!.length - 1;
    while (back >= 0 && /[ \t]/.test(text[back]!)) back -= 1;
    const listed = text[back] === ";";
    const end = valueEnd(text, from, listed);
    found?.({ index: match.index, from, value: { end, open: valueOpen(text, from, end) } });
    result += text.slice(copied, from) + REDACTED;
    copied = end;
    KEY.lastIndex = Math.max(end, from + 1);
  }
  return result + text.slice(copied);
}

/** Where the last quoted "key": "value" pair of the text ends; 0 without one. */
export function lastJsonPairEnd(text: string): number {
  let end = 0;
  JSON_PAIR.lastIndex = 0;
  for (let pair = JSON_PAIR.exec(text); pair !== null; pair = JSON_PAIR.exec(text)) {
    end = pair.index + pair[0].length;
  }
  return end;
}

/** `text` without the values of credential keys and without URL credentials. */
export function withoutCredentials(text: string): string {
  return withoutOtherCredentials(withoutPairValues(text));
}

/** What `withoutCredentials` does after the "key=value" pairs. */
export function withoutOtherCredentials(text: string): string {
  return text
    .replace(JSON_PAIR, (pair, key: string, colon: string) =>
      isCredentialKey(key) ? `"${key}"${colon}"${REDACTED}"` : pair,
    )
    .replace(
      URL_CREDENTIALS,
      (_, before: string, scheme: string) => `${before}${scheme}${REDACTED}@`,
    );
}
