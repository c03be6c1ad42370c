import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { kvStore } from "../../host/kvStore.ts";
import { STORAGE_KEYS } from "../../host/storageKeys.ts";
import { HighContrastToggle } from "./HighContrastToggle.tsx";

const KEY = STORAGE_KEYS.highContrast;

describe("HighContrastToggle", () => {
  afterEach(() => {
    kvStore.remove(KEY);
    document.documentElement.removeAttribute("data-contrast");
  });

  it.each([
    ["true", "checked"],
    ["TRUE", "unchecked"],
  ])("with %j stored shows the switch %s after mounting", (stored, state) => {
    kvStore.set(KEY, stored);
    render(<HighContrastToggle />);
    expect(screen.getByRole("switch", { name: "High contrast" })).toHaveAttribute(
      "data-state",
      state,
    );
  });

  it("switching on applies and stores at once, with the caption beside it", async () => {
    render(<HighContrastToggle />);
    expect(
      screen.getByText(
        "Lifts secondary text and borders for low-vision use. Applies across the app and " +
          "persists between sessions.",
      ),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByRole("switch", { name: "High contrast" }));
    expect(kvStore.getString(KEY)).toBe("true");
    expect(document.documentElement.getAttribute("data-contrast")).toBe("high");
    expect(screen.getByRole("switch")).toHaveAttribute("data-state", "checked");
  });
});
