import { z } from "../kit/zod.ts";

// The one way answers and stored records are checked: a schema of the schema validator.

/**
 * A JSON object: not null, a list or a scalar. Checked without copying the object, since the
 * readers of stored threads check every message.
 */
export const jsonObjectSchema = z.custom<Record<string, unknown>>(
  (value) => typeof value === "object" && value !== null && !Array.isArray(value),
);

/** Whether a value read from outside (a Bridge answer, a stored record) is a JSON object. */
export function isJsonObject(value: unknown): value is Record<string, unknown> {
  return jsonObjectSchema.safeParse(value).success;
}

/** A field kept when it passes `schema` and left out otherwise, for use with `lenientObject`. */
export function kept<T extends z.ZodMiniType>(schema: T) {
  return z.catch(z.optional(schema), undefined);
}

/**
 * The fields of `shape` that a value holds with the right type, the others left out; a value that
 * is no JSON object counts as one without fields.
 */
export function lenientObject<S extends Record<string, z.ZodMiniType>>(shape: S) {
  const fields = z.object(
    Object.fromEntries(Object.entries(shape).map(([key, schema]) => [key, kept(schema)])) as {
      [K in keyof S]: ReturnType<typeof kept<S[K]>>;
    },
  );
  return z.pipe(
    z.unknown(),
    z.transform((value) => {
      const parsed = fields.safeParse(isJsonObject(value) ? value : {});
      const out: Record<string, unknown> = {};
      if (parsed.success) {
        for (const [key, field] of Object.entries(parsed.data)) {
          if (field !== undefined) out[key] = field;
        }
      }
      return out as Partial<{ [K in keyof S]: z.output<S[K]> }>;
    }),
  );
}
