import { isJsonObject } from "../bridge/shape.ts";

/** Whether a value the assistant did not make (a stored entry, a Bridge answer) is a JSON object. */
export const isRecord = isJsonObject;
