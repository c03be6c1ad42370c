/**
 * The text cut to `limit` characters, the last one of a longer text replaced by "…". Characters
 * are code points, so a cut never splits a surrogate pair (an emoji) in two.
 */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const characters: string[] = [];
  for (const character of text) {
    characters.push(character);
    if (characters.length > limit) return characters.slice(0, limit - 1).join("") + "…";
  }
  return text;
}
