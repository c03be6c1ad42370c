import { ArrowLeft, X } from "lucide-react";

import { Button } from "../../kit/Button.tsx";
import { Checkbox } from "../../kit/Checkbox.tsx";
import { Icon } from "../../kit/Icon.tsx";
import type { ThreadView } from "../host/threadViews.ts";
import { counted, threadAge } from "./format.ts";

export interface ThreadListProps {
  threads: readonly ThreadView[];
  activeId?: string;
  showArchived: boolean;
  onShowArchivedChange: (shown: boolean) => void;
  onBack: () => void;
  onClose?: () => void;
  onNewThread: () => void;
  onSwitchThread: (id: string) => void;
  onArchiveThread: (id: string) => void;
  onUnarchiveThread: (id: string) => void;
  /** The current time, for the ages. */
  now?: number;
}

/** The threads, newest first, to switch to, archive or bring back. */
export function ThreadList(props: ThreadListProps) {
  const { threads, activeId, showArchived, now } = props;
  const shown = threads
    .filter((thread) => showArchived || !thread.archived)
    .sort((a, b) => Date.parse(b.updatedAt) - Date.parse(a.updatedAt));
  return (
    <section aria-label="Threads" className="flex min-h-0 flex-1 flex-col">
      <div className="flex items-center gap-2 border-b border-border-default px-3 py-2">
        <Button
          variant="ghost"
          size="sm"
          leftIcon={<Icon icon={ArrowLeft} size="sm" />}
          onClick={props.onBack}
        >
          Back
        </Button>
        <span className="flex-1" />
        <Button variant="secondary" size="sm" onClick={props.onNewThread}>
          New thread
        </Button>
        {props.onClose ? (
          <Button variant="ghost" size="sm" aria-label="Close assistant" onClick={props.onClose}>
            <Icon icon={X} size="sm" />
          </Button>
        ) : null}
      </div>
      <div className="px-3 py-2">
        <Checkbox
          label="Show archived"
          checked={showArchived}
          onCheckedChange={(checked) => props.onShowArchivedChange(checked === true)}
        />
      </div>
      {shown.length === 0 ? (
        <p className="px-3 py-6 text-center text-desktop-sm text-text-secondary">
          No conversations yet.
        </p>
      ) : (
        <ul className="flex min-h-0 flex-col overflow-y-auto">
          {shown.map((thread) => (
            <li
              key={thread.id}
              className="flex items-center gap-2 px-3 py-2 hover:bg-surface-overlay/60"
            >
              <button
                type="button"
                className="flex min-w-0 flex-1 flex-col text-left"
                onClick={() => props.onSwitchThread(thread.id)}
              >
                <span className="truncate text-desktop-sm text-text-primary">
                  {thread.id === activeId ? "● " : ""}
                  {thread.title}
                </span>
                <span className="text-desktop-xs text-text-tertiary">
                  {`${counted(thread.messages.length, "message")} · ${threadAge(thread.updatedAt, now)}`}
                </span>
              </button>
              <Button
                variant="ghost"
                size="sm"
                aria-label={thread.archived ? "Unarchive thread" : "Archive thread"}
                onClick={() =>
                  thread.archived
                    ? props.onUnarchiveThread(thread.id)
                    : props.onArchiveThread(thread.id)
                }
              >
                {thread.archived ? "Unarchive" : "Archive"}
              </Button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
