// Records shared by the frame's pieces: title bar, activity bar, dock, status bar and wrapper.
import type { ComponentType, ReactNode, Ref } from "react";

export type ProductAccentName = "amber" | "mint" | "cyan" | "violet" | "slate" | "citron";

export type ProductKey = "tessilo" | "corvane" | "gravik" | "dunmere" | "hollart" | "quibrel";

/** "online", "degraded", "connecting"; anything else is offline. */
export type BridgeStatusWord = "online" | "degraded" | "connecting" | "offline" | (string & {});

export interface ActivityItem {
  id: string;
  label: string;
  href: string;
  icon: ComponentType<{ size?: number }>;
  disabled?: boolean;
  badge?: ReactNode;
  children?: ActivityItem[];
}

export interface ActivitySection {
  id: string;
  label: string;
  items: ActivityItem[];
}

export interface BreadcrumbSegment {
  href: string;
  label: string;
}

export interface UserInfo {
  name?: string;
  email?: string;
  avatarUrl?: string;
}

export interface StatusChipOption {
  id: string;
  label: string;
}

/** Renders an internal link; a plain anchor when none is given. */
export type LinkComponentType = ComponentType<{
  href: string;
  className?: string;
  children?: ReactNode;
  "aria-label"?: string;
  "aria-current"?: "page";
  "data-shell-drag-region"?: string;
}>;

export interface DockTab {
  id: string;
  label: string;
  content: ReactNode;
  badge?: ReactNode;
}

export interface BottomDockProps {
  storageKey: string;
  tabs: DockTab[];
  defaultOpen?: boolean;
  defaultActiveTabId?: string;
  defaultHeight?: number;
  minHeight?: number;
  maxHeight?: number;
  /** When given, the owner controls the open state. */
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  onActiveTabChange?: (id: string) => void;
  className?: string;
}

/** The dock as the frame is given it: the owner of the frame never controls it directly. */
export type BottomDockSettings = Omit<BottomDockProps, "open" | "onOpenChange"> & {
  onOpenChange?: (open: boolean) => void;
};

/** The dock's stored record under its storage key. */
export interface DockRecord {
  open: boolean;
  activeTabId: string;
  height: number;
}

/** What the title bar takes besides the frame's own state (passed through `AppShell`). */
export interface TitlebarPassThrough {
  macTrafficLightSpacer?: boolean;
  appIcon?: ReactNode;
  hideOmnibox?: boolean;
  userInfo?: UserInfo;
  onSignOut?: () => void;
  onOpenSettings?: () => void;
  onOpenHelp?: () => void;
  omniboxValue?: string;
  onOmniboxChange?: (value: string) => void;
  onOmniboxSubmit?: (value: string) => void;
}

/** The product, the page and the right panel's toggle: what the shell hands on to its title bar. */
export interface FrameSharedProps extends TitlebarPassThrough {
  productAccent: ProductAccentName;
  productName: string;
  pathname: string;
  breadcrumbSegments?: BreadcrumbSegment[];
  LinkComponent?: LinkComponentType;
  rightPanelVisible?: boolean;
  rightPanelDot?: boolean;
  onToggleRightPanel?: () => void;
  className?: string;
}

export interface TitlebarProps extends FrameSharedProps {
  rightSlot?: ReactNode;
  sidebarVisible?: boolean;
  bottomDockVisible?: boolean;
  onToggleSidebar?: () => void;
  sidebarToggleRef?: Ref<HTMLButtonElement>;
  onToggleBottomDock?: () => void;
  rightPanelToggleRef?: Ref<HTMLButtonElement>;
  compact?: boolean;
  showWindowControls?: boolean;
}

export interface AppShellProps extends FrameSharedProps {
  activityBarSections: ActivitySection[];
  onActivityBarSelect: (href: string) => void;
  bridgeStatus: BridgeStatusWord;
  children?: ReactNode;
  bottomDock?: BottomDockSettings;
  rightPanelSlot?: ReactNode;
  statusBarLeftSlot?: ReactNode;
  statusBarRightSlot?: ReactNode;
  showBridgeWhenHealthy?: boolean;
  hideBridgeBanner?: boolean;
  bridgePort?: number;
  onBridgeRetry?: () => void;
  onBridgeCopyDiagnostics?: () => void;
  activityBarExpandedStorageKey?: string;
  titlebarCompact?: boolean;
}
