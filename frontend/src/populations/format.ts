// How population figures and dates read in the views.

/** A date-time text in the local date format; a text that is no date stays as given. */
export function formatLocalDate(text: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleDateString();
}

/** A count with thousands grouping; anything that is not a number as text. */
export function formatCount(count: number): string {
  return typeof count === "number" ? count.toLocaleString() : String(count);
}
