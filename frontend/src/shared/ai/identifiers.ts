import { z } from "../../kit/zod.ts";

// Text forms shared by the Bridge's verdicts and tool results.

/** A lower-case letter, then up to 63 lower-case letters, digits or "-". */
export const lowerIdentifier = z.string().check(z.regex(/^[a-z][a-z0-9-]{0,63}$/));

/** An upper-case letter, then up to 63 upper-case letters, digits or "_". */
export const upperIdentifier = z.string().check(z.regex(/^[A-Z][A-Z0-9_]{0,63}$/));

/** An ISO 8601 date-time with "Z" or an offset. */
export const isoDateTime = z.iso.datetime({ offset: true });

export const nonEmptyText = z.string().check(z.minLength(1));
