import { describe, expect, it } from "vitest";
import { authFailureMessage, readStartFailure } from "./signInFailure.ts";

describe("readStartFailure", () => {
  it.each([
    ["a text without the label", "Failed to open browser: x", "Failed to open browser: x", null],
    [
      "a text with the label and an address",
      "Failed to open browser: x. Open this address to sign in: https://a.test/s?q=1",
      "Failed to open browser: x",
      "https://a.test/s?q=1",
    ],
    ["the label without an address", "Oops. Open this address to sign in: ", null, null],
  ])("reads %s", (_name, text, message, address) => {
    expect(readStartFailure(text)).toEqual({ message: message ?? text, address });
  });
});

describe("authFailureMessage", () => {
  it.each([
    [{ type: "Error", message: "Authentication failed: no" }, "Authentication failed: no"],
    [{ type: "Connected", email: "a@b" }, null],
    [{ type: "Error", message: 5 }, null],
    [null, null],
  ])("reads %j", (status, message) => {
    expect(authFailureMessage(status)).toBe(message);
  });
});
