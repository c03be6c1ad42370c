import type { FitViewOptions } from "@xyflow/react";

/**
 * How the schema graph fits its tables into view: a small schema at its own size rather than
 * blown up, and the top band left free for the toolbar and the left edge for the zoom controls.
 */
export const FIT_VIEW_OPTIONS: FitViewOptions = {
  maxZoom: 1,
  padding: { top: "80px", left: "64px", right: "24px", bottom: "24px" },
};
