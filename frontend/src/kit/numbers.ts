// How counts read for the user, and how a typed number is read back.

/** The locale of numbers when the page's language names none (C, POSIX, empty). */
export const FALLBACK_NUMBER_LOCALE = "en-US";

// The POSIX variant formats numbers without grouping.
const POSIX_VARIANT = /-(?:u-va-)?posix(?:-|$)/i;

function pageLanguage(): string {
  return typeof navigator === "undefined" ? "" : (navigator.language ?? "");
}

/** The locale numbers are grouped in for `language`: itself when it names a known locale. */
export function numberLocale(language: string = pageLanguage()): string {
  let supported: string[];
  try {
    supported = Intl.NumberFormat.supportedLocalesOf(language);
  } catch {
    // "C", "C.UTF-8", "" and other texts that are no language tag.
    return FALLBACK_NUMBER_LOCALE;
  }
  const locale = supported[0];
  return locale === undefined || POSIX_VARIANT.test(locale) ? FALLBACK_NUMBER_LOCALE : locale;
}

let cached: { language: string; format: Intl.NumberFormat } | null = null;

function countFormat(): Intl.NumberFormat {
  const language = pageLanguage();
  if (cached?.language !== language) {
    cached = { language, format: new Intl.NumberFormat(numberLocale(language)) };
  }
  return cached.format;
}

/** A count with thousands grouping in the page's locale; anything that is not a number as text. */
export function formatCount(count: number): string {
  return typeof count === "number" ? countFormat().format(count) : String(count);
}

/** The noun that goes with `count`: singular for one, else the plural. */
export function nounFor(count: number, singular: string, plural = `${singular}s`): string {
  return count === 1 ? singular : plural;
}

/** "1 table", "2 tables", "100,000 patients". */
export function countOf(count: number, singular: string, plural = `${singular}s`): string {
  return `${formatCount(count)} ${nounFor(count, singular, plural)}`;
}

const LEADING_NUMBER = /^\s*[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:e[+-]?\d+)?/i;

/** Whether a typed text starts with a number. */
export function hasLeadingNumber(text: string): boolean {
  return LEADING_NUMBER.test(text);
}

/** The number a typed text starts with ("42abc" is 42, "2500.5" is 2500.5); 0 when none. */
export function leadingNumber(text: string): number {
  const match = LEADING_NUMBER.exec(text);
  return match === null ? 0 : Number(match[0]);
}
