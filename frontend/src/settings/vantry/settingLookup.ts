// Reading setting entries of the effective settings; every value is checked before use.
import type { EffectiveSettings, SettingEntry } from "../../shared/ai/effectiveSettings.ts";

/** The entry with `key`, or undefined. */
export function findVantrySetting(
  settings: EffectiveSettings | null | undefined,
  key: string,
): SettingEntry | undefined {
  return settings?.settings.find((entry) => entry.key === key);
}

/** The entry's value when it is text. */
export function settingString(entry: SettingEntry | undefined): string | undefined {
  return typeof entry?.value === "string" ? entry.value : undefined;
}

/** True only when the value is the boolean true. */
export function settingBoolean(entry: SettingEntry | undefined): boolean {
  return entry?.value === true;
}

/** The value when it is a finite number, else `fallback`. */
export function settingNumber(entry: SettingEntry | undefined, fallback: number): number {
  const value = entry?.value;
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

/** Present and writable. */
export function isWritable(entry: SettingEntry | undefined): boolean {
  return entry?.authority.writable === true;
}

/** The allowed values when the entry lists them (possibly empty), else undefined. */
export function allowedValues(entry: SettingEntry | undefined): readonly unknown[] | undefined {
  const values = entry?.authority.allowedValues;
  return Array.isArray(values) ? values : undefined;
}

/** The allowed range's bounds that are finite numbers. */
export function allowedRange(entry: SettingEntry | undefined): {
  minimum?: number;
  maximum?: number;
} {
  const range = entry?.authority.allowedRange;
  if (typeof range !== "object" || range === null) return {};
  const { minimum, maximum } = range as Record<string, unknown>;
  const finite = (value: unknown) =>
    typeof value === "number" && Number.isFinite(value) ? value : undefined;
  return { minimum: finite(minimum), maximum: finite(maximum) };
}

/** The lock reason when it is non-empty text. */
export function lockReason(entry: SettingEntry | undefined): string | undefined {
  const reason = entry?.authority.lockReason;
  return typeof reason === "string" && reason.trim() !== "" ? reason : undefined;
}

/** Managed by an organisation. */
export function isOrganizationScope(entry: SettingEntry | undefined): boolean {
  return entry?.effectiveScope === "organization";
}

/** Text, or undefined for anything else (fields of provider, action and policy records). */
export function textOf(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}
