import { SendHorizontal } from "lucide-react";
import type { KeyboardEvent } from "react";

import { Button } from "../../kit/Button.tsx";
import { Icon } from "../../kit/Icon.tsx";
import { Textarea } from "../../kit/Textarea.tsx";
import type { VantryPosture } from "../types.ts";
import { POSTURE_TEXT } from "./postures.ts";

export interface ComposerProps {
  posture: VantryPosture;
  draft: string;
  streaming: boolean;
  onDraftChange: (text: string) => void;
  /** Asked to send the draft; the caller decides what sending means. */
  onSend: () => void;
}

/** The field the user writes to Vantry in: Enter sends, Shift+Enter starts a new line. */
export function Composer({ posture, draft, streaming, onDraftChange, onSend }: ComposerProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onSend();
  };
  const sendable = draft.trim() !== "" && !streaming;
  return (
    <div className="flex items-end gap-2 border-t border-border-default bg-surface-overlay/60 p-3">
      <Textarea
        aria-label="Message Vantry"
        className="flex-1"
        rows={3}
        value={draft}
        disabled={streaming}
        placeholder={POSTURE_TEXT[posture].placeholder}
        onChange={(event) => onDraftChange(event.currentTarget.value)}
        onKeyDown={onKeyDown}
      />
      <Button
        variant="primary"
        size="sm"
        title="Send (Enter)"
        aria-label="Send message"
        disabled={!sendable}
        onClick={onSend}
      >
        <Icon icon={SendHorizontal} size="sm" />
      </Button>
    </div>
  );
}
