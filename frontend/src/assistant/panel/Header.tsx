import { List, Plus, Settings, Trash2, TriangleAlert, X } from "lucide-react";
import type { ReactNode } from "react";

import { Icon } from "../../kit/Icon.tsx";
import type { AgentCapability } from "../host/copilotReads.ts";
import type { ThreadView } from "../host/threadViews.ts";

const DEGRADED =
  "Agent planning force-enabled below the recommended model capability — slow or unreliable " +
  "runs possible. Configured in Settings → AI.";

export function headerSubtitle(thread: ThreadView | undefined | null): string {
  if (!thread) return "Workspace assistant";
  return thread.title === "New thread" ? "New conversation" : thread.title;
}

export interface HeaderProps {
  activeThread?: ThreadView | null;
  agentCapability?: AgentCapability;
  settingsHref: string;
  /** The posture picker, the approval link and the provider badge. */
  children?: ReactNode;
  onShowThreads: () => void;
  onNewThread: () => void;
  onClearCurrent: () => void;
  onClose?: () => void;
}

const ICON_BUTTON =
  "rounded-md p-1 text-text-secondary hover:bg-surface-overlay hover:text-text-primary";

/** The panel's title row and the row of posture, approval and provider under it. */
export function Header(props: HeaderProps) {
  const { activeThread, agentCapability, settingsHref, children } = props;
  return (
    <header className="flex flex-col gap-1 border-b border-border-default px-3 py-2">
      <div className="flex items-center gap-2">
        <div className="flex min-w-0 flex-1 flex-col">
          <h2 className="flex items-center gap-1 text-desktop-md font-semibold text-text-primary">
            Vantry
            {agentCapability?.degraded === true ? (
              <span title={DEGRADED} aria-label={DEGRADED} className="text-status-warning">
                <Icon icon={TriangleAlert} size="sm" />
              </span>
            ) : null}
          </h2>
          <p className="truncate text-desktop-xs text-text-secondary">
            {headerSubtitle(activeThread)}
          </p>
        </div>
        <a
          href={settingsHref}
          aria-label="Open AI settings"
          title="Open AI settings"
          className={ICON_BUTTON}
        >
          <Icon icon={Settings} size="sm" />
        </a>
        <HeaderButton
          label="Show threads"
          icon={<Icon icon={List} size="sm" />}
          onClick={props.onShowThreads}
        />
        <HeaderButton
          label="Start new thread"
          icon={<Icon icon={Plus} size="sm" />}
          onClick={props.onNewThread}
        />
        <HeaderButton
          label="Clear conversation"
          icon={<Icon icon={Trash2} size="sm" />}
          onClick={props.onClearCurrent}
        />
        {props.onClose ? (
          <HeaderButton
            label="Close assistant"
            icon={<Icon icon={X} size="sm" />}
            onClick={props.onClose}
          />
        ) : null}
      </div>
      {children ? <div className="flex flex-wrap items-center gap-2">{children}</div> : null}
    </header>
  );
}

function HeaderButton({
  label,
  icon,
  onClick,
}: {
  label: string;
  icon: ReactNode;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      className={ICON_BUTTON}
      onClick={onClick}
    >
      {icon}
    </button>
  );
}
