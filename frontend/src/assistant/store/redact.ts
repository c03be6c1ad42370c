import { isCredentialKey } from "../guide/credentialKeys.ts";
import type { AgentStep, AiMessage, AiThread } from "../types.ts";
import { REDACTED, withoutCredentials } from "./credentialText.ts";
import { createGrowingRedaction } from "./growingRedaction.ts";
import { isRecord } from "./records.ts";

export { REDACTED, withoutCredentials };

// What leaves memory (storage, the export) carries no connection string and no credential:
// tool-call arguments and results lose the values of connection-string and credential keys,
// every text loses the connection strings this page has sent with a seed target, then the value
// of every credential key ("password=…", "User ID=…", "\"pwd\": \"…\"") and the user and
// password of every URL ("scheme://user:password@host").

function isConnectionStringKey(key: string): boolean {
  return key.replace(/[-_\s]/g, "").toLowerCase() === "connectionstring";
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
  // Where no secret was sent, a long answer is redacted from its last safe cut on.
  const growing = createGrowingRedaction();
  const message = (value: AiMessage): AiMessage => {
    const steps = value.steps === undefined ? {} : { steps: redactStepKeys(value.steps) };
    const redacted = withoutSecrets({ ...value, ...steps, content: "" });
    redacted.content =
      secrets.size === 0 ? growing.redact(value.id, value.content) : text(value.content);
    return redacted;
  };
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
