import { cutText } from "../transcript/cutText.ts";

export const NEW_THREAD_TITLE = "New thread";

const TITLE_LIMIT = 48;

/** The title a thread takes from its first message: blanks collapsed, long ones cut with "…". */
export function titleFromMessage(text: string): string {
  const title = text.trim().replace(/\s+/g, " ");
  return cutText(title, TITLE_LIMIT);
}
