import { isJsonObject } from "../../bridge/shape.ts";
import {
  eventContract,
  isPaidValueEvent,
  PAID_VALUE_CONTRACT_VERSION,
  PAID_VALUE_SCHEMA_VERSION,
  RECEIPT_KEYS,
  SYSTEM_PROPERTY_KEYS,
  type PaidValueEventName,
} from "./contract.ts";

export interface ValueReceipt {
  readonly schemaVersion: typeof PAID_VALUE_SCHEMA_VERSION;
  readonly contractVersion: typeof PAID_VALUE_CONTRACT_VERSION;
  readonly eventId: string;
  readonly occurredAt: string;
  readonly event: PaidValueEventName;
  readonly distinctId: string;
  readonly workspaceId: string;
  readonly properties: Readonly<Record<string, string>>;
}

export type ReceiptCheck = { ok: true; receipt: ValueReceipt } | { ok: false; reason: string };

/** The parts of a receipt before its system properties are added. */
export interface ReceiptCandidate {
  eventId: unknown;
  occurredAt: unknown;
  event: PaidValueEventName;
  distinctId: unknown;
  workspaceId: unknown;
  properties: Record<string, unknown>;
}

const OPAQUE_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export function isOpaqueUuid(value: unknown): value is string {
  return typeof value === "string" && OPAQUE_UUID.test(value);
}

/** True for exactly the ISO text the platform writes for that instant ("…T03:04:05.000Z"). */
export function isCanonicalInstant(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const date = new Date(value);
  return !Number.isNaN(date.getTime()) && date.toISOString() === value;
}

export const isPlainRecord = isJsonObject;

function sameKeySet(record: Record<string, unknown>, keys: readonly string[]): boolean {
  const own = Object.keys(record);
  return own.length === keys.length && keys.every((key) => Object.hasOwn(record, key));
}

const fail = (reason: string): ReceiptCheck => ({ ok: false, reason });

function propertyReason(event: PaidValueEventName, given: Record<string, unknown>): string | null {
  const allowed = eventContract(event).properties;
  const names = Object.keys(allowed);
  const missing = names.find((name) => !Object.hasOwn(given, name));
  if (missing !== undefined) return `required paid-value property '${missing}' is missing`;
  const extra = Object.keys(given).find((name) => !Object.hasOwn(allowed, name));
  if (extra !== undefined) return `paid-value property '${extra}' is not in the contract`;
  for (const name of names) {
    const value = given[name];
    if (typeof value !== "string") return `paid-value property '${name}' must be an enum string`;
    if (!allowed[name].includes(value)) {
      return `paid-value property '${name}' has an unknown enum value`;
    }
  }
  return null;
}

/**
 * Checks the parts of a new or stored receipt and, when they pass, builds the receipt in key
 * order with the event's properties in contract order followed by the system properties.
 */
export function buildReceipt(candidate: ReceiptCandidate): ReceiptCheck {
  const { eventId, occurredAt, event, distinctId, workspaceId, properties } = candidate;
  if (!isOpaqueUuid(eventId)) return fail("eventId must be an opaque UUID");
  if (!isOpaqueUuid(distinctId)) return fail("distinctId must be an opaque UUID");
  if (!isOpaqueUuid(workspaceId)) return fail("workspaceId must be an opaque UUID");
  if (!isCanonicalInstant(occurredAt)) {
    return fail("occurredAt must be a canonical UTC ISO-8601 instant");
  }
  const reason = propertyReason(event, properties);
  if (reason !== null) return fail(reason);

  const contract = eventContract(event);
  const rebuilt: Record<string, string> = {};
  for (const name of Object.keys(contract.properties)) rebuilt[name] = properties[name] as string;
  rebuilt.aldremContractVersion = PAID_VALUE_CONTRACT_VERSION;
  rebuilt.aldremProduct = contract.product;
  rebuilt.aldremValueMoment = contract.moment;
  const receipt: ValueReceipt = {
    schemaVersion: PAID_VALUE_SCHEMA_VERSION,
    contractVersion: PAID_VALUE_CONTRACT_VERSION,
    eventId,
    occurredAt,
    event,
    distinctId,
    workspaceId,
    properties: Object.freeze(rebuilt),
  };
  return { ok: true, receipt: Object.freeze(receipt) };
}

/** Checks a whole receipt, stored or handed in; the first failing rule gives the reason. */
export function checkReceipt(value: unknown): ReceiptCheck {
  if (!isPlainRecord(value)) return fail("paid-value receipt must be an object");
  if (!sameKeySet(value, RECEIPT_KEYS)) {
    return fail("paid-value receipt envelope does not match schema version 1");
  }
  if (value.schemaVersion !== PAID_VALUE_SCHEMA_VERSION) {
    return fail("unsupported paid-value receipt schema");
  }
  if (value.contractVersion !== PAID_VALUE_CONTRACT_VERSION) {
    return fail("paid-value receipt contract version is stale or unknown");
  }
  const event = value.event;
  if (!isPaidValueEvent(event)) return fail("paid-value receipt event is unknown");
  const properties = value.properties;
  if (!isPlainRecord(properties)) return fail("paid-value receipt properties must be an object");

  const contract = eventContract(event);
  const eventKeys = Object.keys(contract.properties);
  if (!sameKeySet(properties, [...eventKeys, ...SYSTEM_PROPERTY_KEYS])) {
    return fail("paid-value receipt properties do not match the event contract");
  }
  if (
    properties.aldremContractVersion !== PAID_VALUE_CONTRACT_VERSION ||
    properties.aldremProduct !== contract.product ||
    properties.aldremValueMoment !== contract.moment
  ) {
    return fail("paid-value receipt system properties do not match the event contract");
  }
  const notText = eventKeys.find((name) => typeof properties[name] !== "string");
  if (notText !== undefined) return fail(`paid-value property '${notText}' must be an enum string`);
  const { eventId, occurredAt, distinctId, workspaceId } = value;
  if ([eventId, occurredAt, distinctId, workspaceId].some((part) => typeof part !== "string")) {
    return fail("paid-value receipt identifiers and time must be strings");
  }

  const eventProperties: Record<string, unknown> = {};
  for (const name of eventKeys) eventProperties[name] = properties[name];
  return buildReceipt({
    eventId,
    occurredAt,
    event,
    distinctId,
    workspaceId,
    properties: eventProperties,
  });
}
