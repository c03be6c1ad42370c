import { PanelBottom, PanelLeft, PanelLeftClose, PanelRight } from "lucide-react";
import type { ReactNode, Ref } from "react";

import { PATHS } from "../../shared/paths";

import { cn } from "../../kit/cn";
import { CONTROL_FOCUS } from "../../kit/fields";
import type { TitlebarProps } from "../types";
import { Breadcrumb } from "./Breadcrumb";
import { breadcrumbFromPath } from "./breadcrumbPath";
import { Omnibox } from "./Omnibox";
import { PlainLink } from "./PlainLink";
import { ProductMark, productForAccent } from "./ProductMark";
import { ProfileMenu } from "./ProfileMenu";
import { SettingsMenu } from "./SettingsMenu";
import { ToolbarToggle } from "./ToolbarToggle";
import { WindowControls } from "./WindowControls";

const DRAG = { "data-shell-drag-region": "true" } as const;
const NO_DRAG = { "data-shell-drag-region": "false" } as const;
const NARROW_HIDDEN = "max-[480px]:hidden";
const ICON = { size: 16, strokeWidth: 1.75, "aria-hidden": true } as const;

function Divider({ className }: { className?: string }) {
  return (
    <span
      aria-hidden="true"
      className={cn("mx-1 h-4 w-px shrink-0 bg-border-default", className)}
    />
  );
}

// The panes the title bar toggles: what the label names, the shortcut shown and announced.
const PANES = {
  "activity-bar": { noun: "activity bar", shortcutText: "Ctrl+B", keyShortcut: "Control+B" },
  "bottom-dock": { noun: "bottom dock", shortcutText: "Ctrl+J", keyShortcut: "Control+J" },
  "right-panel": {
    noun: "right panel",
    shortcutText: "Ctrl+Alt+B",
    keyShortcut: "Control+Alt+B",
  },
} as const;

interface PaneToggleProps {
  pane: keyof typeof PANES;
  visible: boolean;
  onClick: () => void;
  icon: ReactNode;
  toggleRef?: Ref<HTMLButtonElement>;
}

function PaneToggle({ pane, visible, onClick, icon, toggleRef }: PaneToggleProps) {
  const { noun, shortcutText, keyShortcut } = PANES[pane];
  return (
    <ToolbarToggle
      ref={toggleRef}
      label={`${visible ? "Hide" : "Show"} ${noun}`}
      shortcutText={shortcutText}
      keyShortcut={keyShortcut}
      active={visible}
      onClick={onClick}
      icon={icon}
      data-testid={`titlebar-toggle-${pane}`}
    />
  );
}

/** The window's own title bar: drag region, home link, breadcrumb, search, toggles and menus. */
export function Titlebar({
  productAccent,
  productName,
  pathname,
  breadcrumbSegments,
  LinkComponent: Link = PlainLink,
  rightSlot,
  className,
  macTrafficLightSpacer = false,
  appIcon,
  sidebarVisible = false,
  bottomDockVisible = false,
  rightPanelVisible = false,
  rightPanelDot = false,
  onToggleSidebar,
  sidebarToggleRef,
  onToggleBottomDock,
  onToggleRightPanel,
  rightPanelToggleRef,
  onOpenSettings,
  onOpenHelp,
  userInfo,
  onSignOut,
  omniboxValue,
  onOmniboxChange,
  onOmniboxSubmit,
  hideOmnibox = false,
  compact = false,
  showWindowControls = true,
}: TitlebarProps) {
  const segments = breadcrumbSegments ?? breadcrumbFromPath(pathname);
  const showSidebarToggle = !compact && onToggleSidebar !== undefined;
  const showOmnibox = !compact && !hideOmnibox;
  const showPanelToggles =
    !compact && (onToggleBottomDock !== undefined || onToggleRightPanel !== undefined);
  const showSettings = !compact && (onOpenSettings !== undefined || onOpenHelp !== undefined);
  const showProfile = !compact && (userInfo !== undefined || onSignOut !== undefined);
  const showMenus = showSettings || showProfile;
  const showCluster = showOmnibox || showPanelToggles || showMenus;

  const homeLabel = `${productName} home`;
  const homeClass = cn(
    "flex shrink-0 items-center rounded-data text-shell-accent-current",
    "transition-opacity duration-fast hover:opacity-85",
    CONTROL_FOCUS,
  );

  return (
    <header
      role="banner"
      data-testid="titlebar"
      data-product-accent={productAccent}
      data-compact={compact ? "true" : undefined}
      {...DRAG}
      className={cn(
        "relative z-sticky flex w-full shrink-0 select-none items-center",
        "border-b border-shell-border bg-surface-canvas",
        "text-text-secondary",
        compact ? "h-11" : "h-14",
        className,
      )}
    >
      {macTrafficLightSpacer && (
        <div aria-hidden="true" className="w-[78px] shrink-0 self-stretch" />
      )}

      {/*
        The sides take equal shares of the width, two to the centre area's three, whatever the
        breadcrumb's length: the search field keeps its place from page to page.
      */}
      <div {...DRAG} className="flex flex-[2] basis-0 items-center gap-0.5 self-stretch pl-2">
        <Link href={PATHS.home} aria-label={homeLabel} className={homeClass} {...NO_DRAG}>
          <span data-testid="titlebar-app-icon" className="flex size-9 items-center justify-center">
            {appIcon ?? <ProductMark product={productForAccent(productAccent)} size={24} />}
          </span>
        </Link>
        {showSidebarToggle && (
          <>
            <Divider />
            <PaneToggle
              pane="activity-bar"
              toggleRef={sidebarToggleRef}
              visible={sidebarVisible}
              onClick={onToggleSidebar}
              icon={sidebarVisible ? <PanelLeftClose {...ICON} /> : <PanelLeft {...ICON} />}
            />
          </>
        )}
        {segments.length > 0 && (
          <div {...DRAG} className={cn("flex w-0 min-w-0 grow items-center", NARROW_HIDDEN)}>
            <Divider />
            <Breadcrumb pathname={pathname} segments={segments} LinkComponent={Link} />
          </div>
        )}
      </div>

      <div
        data-testid="titlebar-drag-region"
        {...DRAG}
        className="flex min-w-0 flex-[3] basis-0 items-center justify-center self-stretch px-3"
      >
        {showOmnibox && (
          <Omnibox value={omniboxValue} onChange={onOmniboxChange} onSubmit={onOmniboxSubmit} />
        )}
      </div>

      <div {...DRAG} className="flex flex-[2] basis-0 items-center justify-end self-stretch">
        {showCluster && (
          <div
            data-testid="titlebar-utility-cluster"
            {...NO_DRAG}
            className="flex shrink-0 items-center gap-1 pr-2"
          >
            {showPanelToggles && (
              <div data-testid="titlebar-panel-toggles" className="flex items-center gap-1">
                {onToggleBottomDock && (
                  <PaneToggle
                    pane="bottom-dock"
                    visible={bottomDockVisible}
                    onClick={onToggleBottomDock}
                    icon={<PanelBottom {...ICON} />}
                  />
                )}
                {onToggleRightPanel && (
                  <span className="relative inline-flex">
                    <PaneToggle
                      pane="right-panel"
                      toggleRef={rightPanelToggleRef}
                      visible={rightPanelVisible}
                      onClick={onToggleRightPanel}
                      icon={<PanelRight {...ICON} />}
                    />
                    {rightPanelDot && (
                      <span
                        role="status"
                        aria-label="Suggestion waiting"
                        className={cn(
                          "pointer-events-none absolute right-0.5 top-0.5 size-2 rounded-full",
                          "bg-status-info ring-2 ring-surface-canvas",
                        )}
                      />
                    )}
                  </span>
                )}
              </div>
            )}
            {showPanelToggles && showMenus && <Divider className={NARROW_HIDDEN} />}
            {showSettings && (
              <div className={NARROW_HIDDEN}>
                <SettingsMenu
                  userInfo={userInfo}
                  onOpenSettings={onOpenSettings}
                  onOpenHelp={onOpenHelp}
                />
              </div>
            )}
            {showProfile && (
              <div className={NARROW_HIDDEN}>
                <ProfileMenu userInfo={userInfo} onSignOut={onSignOut} />
              </div>
            )}
          </div>
        )}

        {rightSlot}
        {showWindowControls && <WindowControls />}
      </div>
    </header>
  );
}
