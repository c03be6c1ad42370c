import { describe, expect, it } from "vitest";
import { buildVantrySettingsHref, readVantryReturnTarget } from "./settingsHref.ts";

describe("buildVantrySettingsHref", () => {
  it.each([
    ["/seed?x=1", "/settings?tab=ai&returnTo=%2Fseed%3Fx%3D1"],
    ["/generate#top", "/settings?tab=ai&returnTo=%2Fgenerate%23top"],
    ["/settings?tab=about", "/settings?tab=ai"],
    ["//elsewhere", "/settings?tab=ai"],
    [undefined, "/settings?tab=ai"],
    [null, "/settings?tab=ai"],
  ])("of %s answers %s", (returnPath, href) => {
    expect(buildVantrySettingsHref(returnPath)).toBe(href);
  });
});

describe("readVantryReturnTarget", () => {
  it.each([
    ["/seed", "/seed"],
    ["/generate?count=5#form", "/generate?count=5#form"],
    ["/learn/../seed", "/seed"],
    ["/a b", "/a%20b"],
    ["seed", null],
    ["", null],
    ["//elsewhere.example/seed", null],
    ["/settings", null],
    ["/settingsx", null],
    ["/\\elsewhere.example", null],
    ["https://elsewhere.example/", null],
    [42, null],
    [undefined, null],
  ])("of %j is %j", (value, target) => {
    expect(readVantryReturnTarget(value)).toBe(target);
  });
});
