import { useReactFlow } from "@xyflow/react";
import { useEffect, type RefObject } from "react";
import type { Schema } from "../../shared/population/types.ts";
import { FIT_VIEW_OPTIONS } from "./fitView.ts";

export interface ViewFitterProps {
  schema: Schema;
  /** The table search: its matches are fitted into view. */
  search: string;
  /** The box the graph fills; its resizing fits the view again. */
  box: RefObject<HTMLElement | null>;
}

/** Fits the graph's view again when the schema or the search changes or its box is resized. */
export function ViewFitter({ schema, search, box }: ViewFitterProps) {
  const { fitView } = useReactFlow();

  useEffect(() => {
    void fitView(FIT_VIEW_OPTIONS);
  }, [schema, search, fitView]);

  useEffect(() => {
    const element = box.current;
    if (element === null) return;
    let frame = 0;
    let seen: string | null = null;
    const observer = new ResizeObserver(([entry]) => {
      const size = `${entry.contentRect.width}x${entry.contentRect.height}`;
      // The first report is the box's initial size, which the schema's fit already covers.
      if (seen === null || seen === size) {
        seen = size;
        return;
      }
      seen = size;
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => void fitView(FIT_VIEW_OPTIONS));
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [box, fitView]);

  return null;
}
