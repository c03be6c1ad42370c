import { describe, expect, it, vi } from "vitest";
import { withoutCredentials } from "./credentialText.ts";
import { createGrowingRedaction, GROWING_TEXT_CHARS } from "./growingRedaction.ts";

// Each key the redaction looks at is counted: the count is its work.
const keysLookedAt = vi.hoisted(() => ({ count: 0 }));
vi.mock("../guide/credentialKeys.ts", async (original) => {
  const actual = await original<typeof import("../guide/credentialKeys.ts")>();
  return {
    ...actual,
    isCredentialKey: (key: string) => {
      keysLookedAt.count += 1;
      return actual.isCredentialKey(key);
    },
  };
});

const words = (length: number) => "rows of patients and encounters ".repeat(length / 32 + 1);
const LONG = words(GROWING_TEXT_CHARS);

describe("a long text redacted as it grows", () => {
  it.each([
    ["a two-word key cut between its words", "User ID=alice smith"],
    ["a key and its '=' apart", "password   \n  = Hunter2 more"],
    ["a value after '=' on the next line", "password=\n\n  Hunter2 more"],
    ["a quoted value over many words", 'password="Hunter2 and then some more words" after'],
    ["a quoted value that never closes", "pwd='Hunter2 with it''s words on and on"],
    ["a braced value", "Pwd={Brace; Hunter2 with words} after"],
    ["a listed value with blanks", "Server=s; Password=correct horse battery;Database=d"],
    ["a listed value that ends the line", "Server=s; \nUser Id = alice smith\nmore"],
    ["a quoted pair over many words", '{"note": "x", "password": "Hunter2 with many words"}'],
    ["a quote that opens no pair", 'He said "rows of them and then "password": "Hunter2"'],
    ["a URL's user", "see postgres://alice:Hunter2@db/clinic now"],
  ])("is redacted as if whole: %s", (_name, tricky) => {
    const growing = createGrowingRedaction();
    // The tricky text comes again and again, so the cuts fall all through it.
    const text = LONG + `${tricky} ${words(300)}`.repeat(4);
    for (let length = LONG.length; length <= text.length; length += 13) {
      const shown = text.slice(0, length);
      expect(growing.redact("m", shown)).toBe(withoutCredentials(shown));
    }
  });

  it("looks again only at what follows its last cut", () => {
    const growing = createGrowingRedaction();
    const piece = `password=Hunter2 ${words(1000)}\n`;
    let text = LONG;
    const looks: number[] = [];
    for (let write = 0; write < 40; write += 1) {
      text += piece;
      const before = keysLookedAt.count;
      growing.redact("m", text);
      looks.push(keysLookedAt.count - before);
    }
    expect(new Set(looks.slice(2)).size).toBe(1);
  });

  it("is redacted whole when it is another text or no longer goes on from the last", () => {
    const growing = createGrowingRedaction();
    const first = `${LONG}user=alice ${words(1000)}`;
    growing.redact("m", first);
    const changed = `password=${first}`;
    expect(growing.redact("m", changed)).toBe(withoutCredentials(changed));
    expect(growing.redact("other", first)).toBe(withoutCredentials(first));
  });
});
