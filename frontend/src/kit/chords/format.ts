import { COMMAND_SYMBOL, CONTROL_SYMBOL, OPTION_SYMBOL, SHIFT_SYMBOL } from "./chordText";

const MODIFIER_SYMBOLS = [COMMAND_SYMBOL, CONTROL_SYMBOL, OPTION_SYMBOL, SHIFT_SYMBOL];

function reportedPlatform(): string {
  if (typeof navigator === "undefined") return "";
  return navigator.platform ?? "";
}

/** Whether the platform the browser reports is an Apple one (mac, iphone, ipad, ipod). */
export function isApplePlatform(platform: string = reportedPlatform()): boolean {
  return /mac|iphone|ipad|ipod/i.test(platform);
}

/** "⌘⇧K" becomes "⌘", "⇧", "K". */
function splitLeadingSymbols(token: string): string[] {
  const parts: string[] = [];
  let rest = token;
  while (rest.length > 0 && MODIFIER_SYMBOLS.includes(rest[0])) {
    parts.push(rest[0]);
    rest = rest.slice(1);
  }
  if (rest.length > 0) parts.push(rest);
  return parts;
}

function formatToken(token: string, apple: boolean): string {
  switch (token.toLowerCase()) {
    case "mod":
    case "cmd":
    case "command":
    case COMMAND_SYMBOL:
      return apple ? COMMAND_SYMBOL : "Ctrl";
    case "ctrl":
    case "control":
    case CONTROL_SYMBOL:
      return apple ? CONTROL_SYMBOL : "Ctrl";
    case "alt":
    case "option":
    case OPTION_SYMBOL:
      return apple ? OPTION_SYMBOL : "Alt";
    case "shift":
    case SHIFT_SYMBOL:
      return apple ? SHIFT_SYMBOL : "Shift";
    default:
      return token.length === 1 ? token.toUpperCase() : token;
  }
}

/** A chord text as key caps read on the platform: "mod+K" is "Ctrl K" off Apple, "⌘ K" on it. */
export function formatShortcutForPlatform(
  shortcut: string,
  apple: boolean = isApplePlatform(),
): string {
  return shortcut
    .split(/[\s+]+/)
    .filter((token) => token.length > 0)
    .flatMap(splitLeadingSymbols)
    .map((token) => formatToken(token, apple))
    .join(" ");
}
