// The analytics answer read with its distributions in the order the Bridge sent them.
import { parseKeepingOrder, toPlain, type OrderedValue } from "../../shared/orderedJson.ts";
import type { Distribution } from "../../shared/population/types.ts";

export const DISTRIBUTION_KEYS = [
  "ageGroupDistribution",
  "sexDistribution",
  "raceDistribution",
  "topDiagnoses",
] as const;

function pairsOf(distribution: OrderedValue | undefined): Distribution {
  if (!(distribution instanceof Map)) return [];
  return Array.from(distribution, ([label, count]) => [label, toPlain(count) as number]);
}

/**
 * The body as `JSON.parse` gives it, except that each distribution of `data` becomes its
 * [label, count] pairs in text order (none when it is sent but not an object). Throws when the
 * text is not JSON.
 */
export function readAnalyticsAnswer(text: string): unknown {
  const answer = parseKeepingOrder(text);
  const plain = toPlain(answer);
  const data = answer instanceof Map ? answer.get("data") : undefined;
  if (!(data instanceof Map)) return plain;
  const plainData = (plain as { data: Record<string, unknown> }).data;
  for (const key of DISTRIBUTION_KEYS) {
    if (data.has(key)) plainData[key] = pairsOf(data.get(key));
  }
  return plain;
}
