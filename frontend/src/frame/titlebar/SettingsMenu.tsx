import { CircleHelp, Settings } from "lucide-react";

import type { UserInfo } from "../types";
import {
  TitlebarMenu,
  TitlebarMenuHeading,
  TitlebarMenuItem,
  TitlebarMenuSeparator,
} from "./TitlebarMenu";

export interface SettingsMenuProps {
  userInfo?: UserInfo;
  onOpenSettings?: () => void;
  onOpenHelp?: () => void;
}

const ICON = { size: 16, strokeWidth: 1.75, "aria-hidden": true } as const;

export const TRIGGER_LOOK =
  "size-7 rounded-data text-text-tertiary " +
  "hover:bg-surface-overlay hover:text-text-primary " +
  "data-[state=open]:bg-surface-overlay " +
  "data-[state=open]:text-text-primary";

/** The gear menu: settings, the active profile, theme, help and about. */
export function SettingsMenu({ userInfo, onOpenSettings, onOpenHelp }: SettingsMenuProps) {
  return (
    <TitlebarMenu
      label="Settings menu"
      title="Settings"
      trigger={<Settings {...ICON} />}
      triggerTestId="titlebar-settings-trigger"
      contentTestId="titlebar-settings-content"
      triggerClassName={TRIGGER_LOOK}
    >
      <TitlebarMenuItem
        icon={<Settings {...ICON} />}
        onSelect={onOpenSettings}
        data-testid="titlebar-settings-item-settings"
      >
        Settings
      </TitlebarMenuItem>
      <TitlebarMenuSeparator />
      <TitlebarMenuHeading>Active profile</TitlebarMenuHeading>
      <TitlebarMenuItem data-testid="titlebar-settings-item-profile">
        {userInfo?.name || "Default profile"}
      </TitlebarMenuItem>
      <TitlebarMenuSeparator />
      <TitlebarMenuItem data-testid="titlebar-settings-item-theme">Theme</TitlebarMenuItem>
      <TitlebarMenuItem
        icon={<CircleHelp {...ICON} />}
        onSelect={onOpenHelp}
        data-testid="titlebar-settings-item-help"
      >
        Help
      </TitlebarMenuItem>
      <TitlebarMenuItem data-testid="titlebar-settings-item-about">About</TitlebarMenuItem>
    </TitlebarMenu>
  );
}
