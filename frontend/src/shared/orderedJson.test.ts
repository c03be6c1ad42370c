import { describe, expect, it } from "vitest";
import { parseKeepingOrder, toPlain } from "./orderedJson.ts";

const keysOf = (text: string) => [...(parseKeepingOrder(text) as Map<string, unknown>).keys()];

describe("parseKeepingOrder", () => {
  it.each([
    ["integer-like labels", '{"65+":1,"0":2,"18":3,"5":4}', ["65+", "0", "18", "5"]],
    [
      "numeric codes after text",
      '{"E11":1,"401":2,"250.00":3,"250":4}',
      ["E11", "401", "250.00", "250"],
    ],
    ["a repeated key keeps its first place", '{"b":1,"a":2,"b":3}', ["b", "a"]],
    ["escaped and spaced keys", ' { "\\u0030" : 1 ,\n "a\\"b" : 2 } ', ["0", 'a"b']],
  ])("keeps the text order: %s", (_name, text, keys) => {
    expect(keysOf(text)).toEqual(keys);
  });

  it("reads values as JSON.parse does", () => {
    const text =
      '{"n":-1.5e2,"t":true,"f":false,"z":null,"s":"x\\n\\u00e9","l":[1,[],{}],"o":{"k":"v"},' +
      '"b":1,"b":2}';
    expect(toPlain(parseKeepingOrder(text))).toEqual(JSON.parse(text));
    expect(toPlain(parseKeepingOrder("[]"))).toEqual([]);
    expect(parseKeepingOrder('"only"')).toBe("only");
  });

  it.each(["", "{", '{"a":1,}', "<html>", "[1 2]"])("throws for %j", (text) => {
    expect(() => parseKeepingOrder(text)).toThrow(SyntaxError);
  });
});
