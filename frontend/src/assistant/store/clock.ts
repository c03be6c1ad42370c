// Times and identifiers of threads and messages: a prefix, the milliseconds, six base-36 characters.

export interface StoreClock {
  nowMs: () => number;
  /** The current time as ISO 8601 UTC. */
  iso: () => string;
  threadId: () => string;
  messageId: () => string;
}

const ID_SUFFIX_LENGTH = 6;

export function createClock(now: () => number, random: () => number): StoreClock {
  const suffix = () => {
    let text = "";
    for (let index = 0; index < ID_SUFFIX_LENGTH; index += 1) {
      const digit = Math.min(35, Math.max(0, Math.floor(random() * 36)));
      text += digit.toString(36);
    }
    return text;
  };
  const id = (prefix: string) => `${prefix}-${now()}-${suffix()}`;
  return {
    nowMs: now,
    iso: () => new Date(now()).toISOString(),
    threadId: () => id("t"),
    messageId: () => id("m"),
  };
}
