// JSON read with every object's keys in text order: the engine's own parser puts integer-like
// keys ("0", "18", "65") first, whatever order the sender chose.

export type OrderedValue = null | boolean | number | string | OrderedValue[] | OrderedObject;
/** An object's members in text order; a repeated key keeps its first place and its last value. */
export type OrderedObject = Map<string, OrderedValue>;

// One token of JSON text that is already known to be valid.
const TOKEN =
  /[ \t\n\r]*(?:([{}[\],:])|("(?:[^"\\]|\\.)*")|(-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)|(true|false|null))/y;

/** Parses JSON text like `JSON.parse` (and throws where it throws), objects as `OrderedObject`. */
export function parseKeepingOrder(text: string): OrderedValue {
  JSON.parse(text);
  let at = 0;
  const next = (): RegExpExecArray => {
    TOKEN.lastIndex = at;
    const token = TOKEN.exec(text);
    if (token === null) throw new SyntaxError(`Unexpected text at ${at}`);
    at = TOKEN.lastIndex;
    return token;
  };

  const value = (token: RegExpExecArray): OrderedValue => {
    const [, punctuation, string, number, literal] = token;
    if (string !== undefined) return JSON.parse(string) as string;
    if (number !== undefined) return Number(number);
    if (literal !== undefined) return literal === "null" ? null : literal === "true";
    if (punctuation === "[") {
      const list: OrderedValue[] = [];
      let item = next();
      while (item[1] !== "]") {
        list.push(value(item));
        item = next();
        if (item[1] === ",") item = next();
      }
      return list;
    }
    if (punctuation === "{") {
      const members: OrderedObject = new Map();
      let key = next();
      while (key[1] !== "}") {
        next(); // the colon
        members.set(JSON.parse(key[2]) as string, value(next()));
        key = next();
        if (key[1] === ",") key = next();
      }
      return members;
    }
    throw new SyntaxError(`Unexpected "${punctuation}"`);
  };

  return value(next());
}

/** The value with its objects as plain objects, as `JSON.parse` gives them. */
export function toPlain(value: OrderedValue): unknown {
  if (value instanceof Map) {
    return Object.fromEntries(Array.from(value, ([key, member]) => [key, toPlain(member)]));
  }
  return Array.isArray(value) ? value.map(toPlain) : value;
}
