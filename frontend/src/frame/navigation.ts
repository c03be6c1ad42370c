import { BarChart3, Database, GraduationCap, LayoutGrid, Users } from "lucide-react";
import { PATHS } from "../shared/paths.ts";
import type { ActivitySection } from "./types.ts";

/** The activity bar's sections, in order; each item navigates to its route. */
export const NAVIGATION_SECTIONS: ActivitySection[] = [
  {
    id: "generate",
    label: "Generate",
    items: [
      { id: "dashboard", label: "Dashboard", href: PATHS.home, icon: LayoutGrid },
      { id: "generate", label: "Population", href: PATHS.generate, icon: Users },
      { id: "seed", label: "Seed Database", href: PATHS.seed, icon: Database },
    ],
  },
  {
    id: "validate",
    label: "Validate",
    items: [{ id: "analytics", label: "Analytics", href: PATHS.analytics, icon: BarChart3 }],
  },
  {
    id: "reference",
    label: "Reference",
    items: [{ id: "reference", label: "Learn", href: PATHS.learn, icon: GraduationCap }],
  },
];
