import { clsx, type ClassValue } from "clsx";
import { extendTailwindMerge } from "tailwind-merge";

// The design system's own classes that conflict like utilities: desktop text sizes are font
// sizes, and the four gradients are one background image.
const mergeClasses = extendTailwindMerge({
  extend: {
    classGroups: {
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
