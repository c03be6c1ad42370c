import { isCredentialKey } from "../guide/credentialKeys.ts";
import type { AgentStep, AiMessage, AiThread } from "../types.ts";
import { isRecord } from "./records.ts";

// What leaves memory (storage, the export) carries no connection string and no credential:
// tool-call arguments and results lose the values of connection-string and credential keys,
// every text loses the connection strings this page has sent with a seed target, then the value
// of every credential key ("password=…", "User ID=…", "\"pwd\": \"…\"") and the user and
// password of every URL ("scheme://user:password@host").

export const REDACTED = "[redacted]";

function isConnectionStringKey(key: string): boolean {
  return key.replace(/[-_\s]/g, "").toLowerCase() === "connectionstring";
}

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

function withoutPairValues(text: string): string {
  let result = "";
  let copied = 0;
  KEY.lastIndex = 0;
  for (let match = KEY.exec(text); match !== null; match = KEY.exec(text)) {
    const [whole, before, key] = match;
    const from = match.index + whole.length;
    if (!namesCredential(key!)) {
      // A value may itself hold pairs: look on from its start.
      KEY.lastIndex = from;
      continue;
    }
    let back = match.index + before!.length - 1;
    while (back >= 0 && /[ \t]/.test(text[back]!)) back -= 1;
    const listed = text[back] === ";";
    const end = valueEnd(text, from, listed);
    result += text.slice(copied, from) + REDACTED;
    copied = end;
    KEY.lastIndex = Math.max(end, from + 1);
  }
  return result + text.slice(copied);
}

/** `text` without the values of credential keys and without URL credentials. */
export function withoutCredentials(text: string): string {
  return withoutPairValues(text)
    .replace(JSON_PAIR, (pair, key: string, colon: string) =>
      isCredentialKey(key) ? `"${key}"${colon}"${REDACTED}"` : pair,
    )
    .replace(
      URL_CREDENTIALS,
      (_, before: string, scheme: string) => `${before}${scheme}${REDACTED}@`,
    );
}

function withoutConnectionKeys(value: unknown): { value: unknown; changed: boolean } {
  if (Array.isArray(value)) {
    let changed = false;
    const items = value.map((item) => {
      const next = withoutConnectionKeys(item);
      changed ||= next.changed;
      return next.value;
    });
    return { value: changed ? items : value, changed };
  }
  if (!isRecord(value)) return { value, changed: false };
  let changed = false;
  const entries = Object.entries(value).map(([key, item]): [string, unknown] => {
    const secret =
      isConnectionStringKey(key) ||
      (isCredentialKey(key) && !isRecord(item) && !Array.isArray(item));
    if (secret) {
      changed ||= item !== REDACTED;
      return [key, REDACTED];
    }
    const next = withoutConnectionKeys(item);
    changed ||= next.changed;
    return [key, next.value];
  });
  return { value: changed ? Object.fromEntries(entries) : value, changed };
}

/** JSON text with its connection-string and credential keys redacted; other text as it is. */
export function redactJsonText(text: string): string {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return text;
  }
  const redacted = withoutConnectionKeys(parsed);
  return redacted.changed ? JSON.stringify(redacted.value) : text;
}

function mapStrings(value: unknown, change: (text: string) => string): unknown {
  if (typeof value === "string") return change(value);
  if (Array.isArray(value)) return value.map((item) => mapStrings(item, change));
  if (!isRecord(value)) return value;
  return Object.fromEntries(
    Object.entries(value).map(([key, item]) => [key, mapStrings(item, change)]),
  );
}

function redactStepKeys(steps: AgentStep[]): AgentStep[] {
  return steps.map((step) => ({
    ...step,
    toolCalls: !Array.isArray(step.toolCalls)
      ? []
      : step.toolCalls.map((call) => ({
          ...call,
          arguments: redactJsonText(call.arguments),
          result: redactJsonText(call.result),
        })),
  }));
}

export interface Redactor {
  /** Remembers a connection string sent from this page. */
  remember: (secret: string) => void;
  text: (text: string) => string;
  thread: (thread: AiThread) => AiThread;
  /** The redacted thread as JSON text, made again only when the thread or the secrets change. */
  threadJson: (thread: AiThread) => string;
  /** The thread's text as its database holds it, written there by `threadJson`. */
  stored: (thread: AiThread, json: string) => void;
  plan: (plan: string[]) => string[];
}

export function createRedactor(): Redactor {
  const secrets = new Set<string>();
  const text = (value: string) => {
    let result = value;
    for (const secret of secrets) result = result.split(secret).join(REDACTED);
    return withoutCredentials(result);
  };
  const withoutSecrets = <T>(value: T): T => mapStrings(value, text) as T;
  const message = (value: AiMessage): AiMessage =>
    withoutSecrets(
      value.steps === undefined ? value : { ...value, steps: redactStepKeys(value.steps) },
    );
  const thread = (value: AiThread): AiThread =>
    withoutSecrets({ ...value, messages: value.messages.map(message) });
  // Threads and messages are replaced, never changed, and secrets are only added: the count
  // dates a text. A thread's text is put together from its messages' texts, so a changed thread
  // makes again only the text of its changed messages.
  const written = new WeakMap<AiThread, { secrets: number; json: string }>();
  const messagesWritten = new WeakMap<AiMessage, { secrets: number; json: string }>();
  const messageJson = (value: AiMessage) => {
    const made = messagesWritten.get(value);
    if (made !== undefined && made.secrets === secrets.size) return made.json;
    const json = JSON.stringify(message(value));
    messagesWritten.set(value, { secrets: secrets.size, json });
    return json;
  };
  const threadText = (value: AiThread) => {
    const { messages, ...rest } = value;
    const head = JSON.stringify(withoutSecrets(rest)).slice(0, -1);
    const list = messages.map(messageJson).join(",");
    return `${head}${head === "{" ? "" : ","}"messages":[${list}]}`;
  };
  return {
    remember: (secret) => {
      if (secret !== "") secrets.add(secret);
    },
    text,
    plan: (plan) => plan.map(text),
    thread,
    threadJson: (value) => {
      const made = written.get(value);
      if (made !== undefined && made.secrets === secrets.size) return made.json;
      const json = threadText(value);
      written.set(value, { secrets: secrets.size, json });
      return json;
    },
    // Stored before this page sent any secret: redacted of credentials only.
    stored: (value, json) => written.set(value, { secrets: 0, json }),
  };
}
