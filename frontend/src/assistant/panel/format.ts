// Small text forms the panel shows: counts, sizes, ids, enum words and ages.
import { countOf } from "../../kit/numbers.ts";

/** "1 step", "2 steps". */
export function counted(count: number, noun: string): string {
  return countOf(count, noun);
}

const KIB = 1024;
const MIB = 1024 * 1024;

export function byteSize(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < MIB) return `${(bytes / KIB).toFixed(bytes < 10 * KIB ? 1 : 0)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

/** An id kept whole up to 16 characters, else its head and tail. */
export function shortId(id: string): string {
  return id.length <= 16 ? id : `${id.slice(0, 10)}…${id.slice(-4)}`;
}

/** "seed-target_row" as "Seed Target Row". */
export function inWords(value: string): string {
  return value
    .replace(/[-_]+/g, " ")
    .replace(/(^|\s)(\S)/g, (_, space: string, first: string) => space + first.toUpperCase());
}

const MINUTE = 60_000;

/** How long ago `updatedAt` was, at `now`. */
export function threadAge(updatedAt: string, now: number = Date.now()): string {
  const minutes = Math.floor((now - Date.parse(updatedAt)) / MINUTE);
  if (!(minutes >= 1)) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d ago`;
  return new Date(updatedAt).toLocaleDateString();
}
