import type { ComponentPropsWithRef } from "react";

export interface TabButtonProps extends ComponentPropsWithRef<"button"> {
  selected: boolean;
  /** The panel the tab shows; named as controlled only while the tab is selected. */
  panelId: string;
}

/** A tab of a tab list: a native button with the tab role and its selection state. */
export function TabButton({ selected, panelId, ...rest }: TabButtonProps) {
  return (
    <button
      type="button"
      {...rest}
      role="tab"
      aria-selected={selected}
      aria-controls={selected ? panelId : undefined}
    />
  );
}
