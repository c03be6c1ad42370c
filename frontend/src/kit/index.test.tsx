import { render } from "@testing-library/react";
import { createRef, type ReactElement, type RefObject } from "react";
import { describe, expect, it } from "vitest";

import { Badge } from "./Badge";
import { Button } from "./Button";
import { Card, CardContent, CardTitle } from "./Card";
import { Checkbox } from "./Checkbox";
import { Input } from "./Input";
import { Textarea } from "./Textarea";
import { Toggle } from "./Toggle";

type Case = {
  name: string;
  make: (ref: RefObject<HTMLElement | null>) => ReactElement;
  own: string;
  caller: string;
  tag: string;
};

// The caller's class wins a conflict with the component's own, and refs reach the element.
const CASES: Case[] = [
  {
    name: "Button",
    make: (ref) => <Button ref={ref as RefObject<HTMLButtonElement>} className="h-6" />,
    own: "h-10",
    caller: "h-6",
    tag: "BUTTON",
  },
  {
    name: "Badge",
    make: (ref) => <Badge ref={ref as RefObject<HTMLSpanElement>} className="normal-case" />,
    own: "uppercase",
    caller: "normal-case",
    tag: "SPAN",
  },
  {
    name: "Card",
    make: (ref) => <Card ref={ref as RefObject<HTMLDivElement>} className="rounded-none" />,
    own: "rounded-[var(--ah-radius-surface)]",
    caller: "rounded-none",
    tag: "DIV",
  },
  {
    name: "CardTitle",
    make: (ref) => <CardTitle ref={ref as RefObject<HTMLHeadingElement>} className="font-bold" />,
    own: "font-semibold",
    caller: "font-bold",
    tag: "H3",
  },
  {
    name: "CardContent",
    make: (ref) => <CardContent ref={ref as RefObject<HTMLDivElement>} className="p-0" />,
    own: "p-5",
    caller: "p-0",
    tag: "DIV",
  },
  {
    name: "Input",
    make: (ref) => <Input ref={ref as RefObject<HTMLInputElement>} className="h-12" />,
    own: "h-10",
    caller: "h-12",
    tag: "INPUT",
  },
  {
    name: "Textarea",
    make: (ref) => <Textarea ref={ref as RefObject<HTMLTextAreaElement>} className="min-h-40" />,
    own: "min-h-20",
    caller: "min-h-40",
    tag: "TEXTAREA",
  },
  {
    name: "Checkbox",
    make: (ref) => <Checkbox ref={ref as RefObject<HTMLButtonElement>} className="size-5" />,
    own: "size-4",
    caller: "size-5",
    tag: "BUTTON",
  },
  {
    name: "Toggle",
    make: (ref) => <Toggle ref={ref as RefObject<HTMLButtonElement>} className="h-6" />,
    own: "h-5",
    caller: "h-6",
    tag: "BUTTON",
  },
];

describe("kit conventions", () => {
  it.each(CASES)("$name merges the caller's class last and hands over its element", (c) => {
    const ref = createRef<HTMLElement>();
    render(c.make(ref));
    expect(ref.current?.tagName).toBe(c.tag);
    expect(ref.current).toHaveClass(c.caller);
    expect(ref.current).not.toHaveClass(c.own);
  });
});
