import { beforeEach, describe, expect, it, vi } from "vitest";

const invokeCommand = vi.hoisted(() => vi.fn<(command: string) => Promise<boolean>>());
vi.mock("../host/invoke.ts", () => ({ shellInvokeCommand: invokeCommand }));

import { signOut } from "./signOut.ts";

beforeEach(() => {
  invokeCommand.mockReset();
});

describe("signOut", () => {
  it.each([
    { answered: true, toasts: 0 },
    { answered: false, toasts: 1 },
  ])("host answering $answered shows $toasts error toast(s)", async ({ answered, toasts }) => {
    invokeCommand.mockResolvedValue(answered);
    const toast = { error: vi.fn() };
    await expect(signOut(toast)).resolves.toBe(answered);
    expect(invokeCommand).toHaveBeenCalledWith("sign_out");
    expect(toast.error).toHaveBeenCalledTimes(toasts);
    if (toasts > 0) {
      expect(toast.error).toHaveBeenCalledWith(
        "Could not sign out",
        expect.objectContaining({ description: expect.any(String) }),
      );
    }
  });

  it("fails quietly without a toast provider", async () => {
    invokeCommand.mockResolvedValue(false);
    await expect(signOut(null)).resolves.toBe(false);
  });
});
