import { matchRoutes } from "react-router";
import { describe, expect, it } from "vitest";
import { routes } from "./routes.tsx";
import { NAVIGATION_SECTIONS } from "../frame/navigation.ts";

const items = NAVIGATION_SECTIONS.flatMap((section) => section.items);

describe("navigation sections", () => {
  it.each(items.map((item) => [item.label, item.href]))("%s leads to a page (%s)", (_l, href) => {
    const matched = matchRoutes(routes, href) ?? [];
    expect(matched.length).toBeGreaterThan(0);
    expect(matched.at(-1)?.route.path).not.toBe("*");
  });
});
