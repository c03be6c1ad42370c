import { LogOut, User } from "lucide-react";

import type { UserInfo } from "../types";
import { profileInitials } from "./initials";
import { TitlebarMenu, TitlebarMenuItem, TitlebarMenuSeparator } from "./TitlebarMenu";

export interface ProfileMenuProps {
  userInfo?: UserInfo;
  onSignOut?: () => void;
}

const ICON = { size: 16, strokeWidth: 1.75, "aria-hidden": true } as const;

/** The avatar menu: who is signed in, the account entry and signing out. */
export function ProfileMenu({ userInfo, onSignOut }: ProfileMenuProps) {
  const avatar = userInfo?.avatarUrl ? (
    <img
      src={userInfo.avatarUrl}
      alt=""
      draggable={false}
      className="size-full rounded-full object-cover"
    />
  ) : (
    <span aria-hidden="true" className="text-desktop-xs font-semibold leading-none">
      {profileInitials(userInfo)}
    </span>
  );

  return (
    <TitlebarMenu
      label="Profile menu"
      title={userInfo?.name || userInfo?.email || "Account"}
      trigger={avatar}
      triggerTestId="titlebar-profile-trigger"
      contentTestId="titlebar-profile-content"
      triggerClassName={
        "size-7 overflow-hidden rounded-full border border-border-default " +
        "bg-shell-accent-soft text-shell-accent-current " +
        "hover:border-border-strong " +
        "data-[state=open]:border-shell-accent-current"
      }
    >
      <div data-testid="titlebar-profile-account-label" className="min-w-0 px-2 py-1.5">
        <div className="truncate font-medium">{userInfo?.name || "Signed in"}</div>
        {userInfo?.email && (
          <div className="truncate text-desktop-xs text-text-tertiary">{userInfo.email}</div>
        )}
      </div>
      <TitlebarMenuSeparator />
      <TitlebarMenuItem icon={<User {...ICON} />} data-testid="titlebar-profile-item-account">
        Account
      </TitlebarMenuItem>
      {onSignOut && (
        <TitlebarMenuItem
          icon={<LogOut {...ICON} />}
          onSelect={onSignOut}
          data-testid="titlebar-profile-item-signout"
        >
          Sign out
        </TitlebarMenuItem>
      )}
    </TitlebarMenu>
  );
}
