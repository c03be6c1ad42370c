import type { ComponentPropsWithRef, ReactNode } from "react";
import { cn } from "./cn";
import { TabButton } from "./TabButton";

export interface SettingsTab {
  id: string;
  label: ReactNode;
  icon?: ReactNode;
  content: ReactNode;
}

export interface SettingsShellProps extends Omit<ComponentPropsWithRef<"div">, "children"> {
  tabs: readonly SettingsTab[];
  activeTab?: string;
  onTabChange?: (id: string) => void;
  header?: ReactNode;
  className?: string;
}

const triggerId = (id: string) => `settings-tab-trigger-${id}`;
const panelId = (id: string) => `settings-tab-panel-${id}`;

/** A settings page: header, then a tab bar and the active tab's panel (one tab: no bar). */
export function SettingsShell({
  tabs,
  activeTab,
  onTabChange,
  header,
  className,
  ...rest
}: SettingsShellProps) {
  const active = tabs.find((tab) => tab.id === activeTab) ?? tabs[0];
  if (tabs.length < 2) {
    return (
      <div {...rest} className={cn("flex min-h-0 flex-col", className)}>
        {header}
        {active?.content}
      </div>
    );
  }
  return (
    <div {...rest} className={cn("flex min-h-0 flex-col", className)}>
      {header}
      <div className="px-4 py-5 sm:px-6 sm:py-6 lg:px-8 lg:py-7">
        <div
          role="tablist"
          aria-label="Settings sections"
          className={cn("flex overflow-x-auto overflow-y-hidden", "border-b border-shell-border")}
        >
          {tabs.map((tab) => {
            const selected = tab.id === active.id;
            return (
              <TabButton
                key={tab.id}
                id={triggerId(tab.id)}
                selected={selected}
                panelId={panelId(tab.id)}
                onClick={() => onTabChange?.(tab.id)}
                className={cn(
                  "inline-flex shrink-0 items-center gap-2 border-b-2 px-3 py-2",
                  "whitespace-nowrap text-desktop-sm font-medium [&_svg]:size-4",
                  selected
                    ? "border-shell-accent text-shell-fg"
                    : ["border-transparent text-shell-muted", "hover:text-shell-fg"],
                )}
              >
                {tab.icon}
                {tab.label}
              </TabButton>
            );
          })}
        </div>
        <div
          role="tabpanel"
          id={panelId(active.id)}
          aria-labelledby={triggerId(active.id)}
          className="pt-6"
        >
          {active.content}
        </div>
      </div>
    </div>
  );
}
