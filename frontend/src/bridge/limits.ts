import { PROBE_TIMEOUT_MS } from "./constants.ts";

// How long each kind of Bridge call may take, in milliseconds, from resolving the base to the
// end of the answer. A call that passes its limit gets the failure of an unreachable Bridge.
// Streamed answers have an idle limit of their own instead (assistant/transport/idleLimit.ts).

export const BRIDGE_LIMITS = {
  population: {
    /** Lookups and quick actions. */
    ordinary: 15_000,
    /** Operations on a database or a long script: connect, DDL, learning, dry run, cleanup. */
    long: 120_000,
    /** Moving a whole population, hundreds of megabytes: its download, seeding a database. */
    bulk: 600_000,
  },
  /**
   * The assistant's envelope calls. The longest is a plan or an agent run asked for without a
   * stream, answered only when it ends; it gets as long as a run stream may stay silent.
   */
  assistant: 180_000,
  /**
   * The settings' calls. Testing a provider's connection or capability makes the Bridge ask the
   * provider, which may have to load its model first.
   */
  settings: 60_000,
  /** One health probe of the status poller. */
  health: PROBE_TIMEOUT_MS,
} as const;

/**
 * The most bytes of an answer's body that a call reads (`bridgeClient.call`); past it the call
 * fails as a malformed answer. Answers the page saves as files are read by `exchange` with a
 * bound of their own.
 */
export const BRIDGE_ANSWER_BYTES = 32 * 2 ** 20;
