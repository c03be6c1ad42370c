// How population figures and dates read in the views.

// A date-time text shown by `show`; a text that is no date stays as given.
function formatDateText(text: string, show: (date: Date) => string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : show(date);
}

/** A date-time text in the local date format; a text that is no date stays as given. */
export function formatLocalDate(text: string): string {
  return formatDateText(text, (date) => date.toLocaleDateString());
}

/** A date-time text in the local time format; a text that is no date stays as given. */
export function formatLocalTime(text: string): string {
  return formatDateText(text, (date) => date.toLocaleTimeString());
}

export { formatCount } from "../kit/numbers.ts";
