/** Whether a value the assistant did not make (a stored entry, a Bridge answer) is a JSON object. */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
