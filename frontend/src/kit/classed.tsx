import type { ComponentPropsWithRef, ElementType, JSX } from "react";

import { cn } from "./cn";

/** A native element with the kit's classes first and the caller's merged after them. */
export function classed<Tag extends keyof JSX.IntrinsicElements>(tag: Tag, classes: string) {
  const Element = tag as ElementType;
  function Classed({ className, ...rest }: ComponentPropsWithRef<Tag>) {
    return <Element {...rest} className={cn(classes, className)} />;
  }
  return Classed;
}
