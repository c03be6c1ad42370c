export const NEW_THREAD_TITLE = "New thread";

const TITLE_LIMIT = 48;

/** The title a thread takes from its first message: blanks collapsed, long ones cut with "…". */
export function titleFromMessage(text: string): string {
  const title = text.trim().replace(/\s+/g, " ");
  return title.length > TITLE_LIMIT ? `${title.slice(0, TITLE_LIMIT - 1)}…` : title;
}
