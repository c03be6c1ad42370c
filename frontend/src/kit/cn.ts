import { clsx, type ClassValue } from "clsx";
import { extendTailwindMerge } from "tailwind-merge";

// The design system's own classes that conflict like utilities: its radii, shadows, spacing,
// easings, layers, durations and row heights, the desktop text sizes (font sizes) and the four
// gradients (one background image). Its colour names need no entry: any name is a colour.
const mergeClasses = extendTailwindMerge({
  extend: {
    theme: {
      radius: ["data", "surface", "modal", "control"],
      shadow: ["console-sm", "console-md", "console-lg"],
      spacing: ["desktop-xs", "desktop-sm", "desktop-md", "desktop-lg"],
      ease: ["default", "spring"],
    },
    classGroups: {
      z: [{ z: ["sticky", "dropdown", "overlay", "modal", "toast", "tooltip"] }],
      duration: [{ duration: ["fast", "normal", "slow"] }],
      h: [{ h: ["row-dense", "row-default", "row-comfortable"] }],
      "max-h": [{ "max-h": ["select-content"] }],
      "font-size": [{ "text-desktop": ["xs", "sm", "base", "lg", "xl", "2xl"] }],
      "bg-image": [
        "ah-gradient-wing",
        "ah-gradient-wing-hover",
        "ah-gradient-cta",
        "ah-gradient-success",
      ],
    },
  },
});

/** Joins class parts without resolving conflicts. */
export function joinClasses(...parts: ClassValue[]): string {
  return clsx(parts);
}

/** Joins class parts; of conflicting utilities the last one stays. */
export function cn(...parts: ClassValue[]): string {
  return mergeClasses(clsx(parts));
}
