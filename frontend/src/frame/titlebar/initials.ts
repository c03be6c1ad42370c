import type { UserInfo } from "../types";

/** Initials of the profile trigger: two words give two letters, one word its first character. */
export function profileInitials(userInfo: UserInfo | undefined): string {
  if (!userInfo) return "?";
  const source = userInfo.name?.trim() || userInfo.email?.trim() || "";
  const words = source.split(/\s+/).filter((word) => word.length > 0);
  if (words.length === 0) return "?";
  const first = (word: string) => Array.from(word)[0].toUpperCase();
  return words.length >= 2 ? first(words[0]) + first(words[1]) : first(words[0]);
}
