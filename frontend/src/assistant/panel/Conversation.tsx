import {
  memo,
  startTransition,
  useDeferredValue,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
} from "react";

import type { MessageView } from "../host/threadViews.ts";
import { afterNextFrame } from "../transport/pace.ts";
import { CopilotResultCards } from "./CopilotResultCards.tsx";
import { counted } from "./format.ts";
import { StepTimeline } from "./StepTimeline.tsx";
import { StreamedText } from "./StreamedText.tsx";

/** Said under an answer that broke off before it was whole. */
export const BROKEN_OFF_TEXT = "Broken off — this answer is incomplete.";

function AssistantMessage({ message, live }: { message: MessageView; live: boolean }) {
  return (
    <div className="flex flex-col gap-2">
      <span className="text-desktop-xs font-semibold text-text-tertiary">Vantry</span>
      {message.background ? (
        <p className="text-desktop-xs text-text-secondary">
          Running in background — you can keep working
        </p>
      ) : null}
      {message.plan !== undefined ? (
        <div className="text-desktop-xs text-text-secondary">
          <p className="font-medium">Plan ({counted(message.plan.length, "step")})</p>
          <ol className="list-decimal pl-5">
            {message.plan.map((step, index) => (
              // The approved plan is fixed; the position is the step.
              <li key={index}>{step}</li>
            ))}
          </ol>
        </div>
      ) : null}
      <StepTimeline steps={message.steps} runStatus={message.runStatus} />
      <CopilotResultCards
        artifacts={message.artifacts}
        evidence={message.evidence}
        verification={message.verification}
      />
      {message.content !== "" ? (
        <StreamedText text={message.content} className="text-desktop-sm text-text-primary" />
      ) : null}
      {message.incomplete && !live ? (
        <p className="text-desktop-xs text-status-warning">{BROKEN_OFF_TEXT}</p>
      ) : null}
      {message.tokensUsed ? (
        <span className="text-desktop-xs text-text-tertiary">
          {counted(message.tokensUsed, "token")}
        </span>
      ) : null}
    </div>
  );
}

// Drawn again only when its message changes: while an answer streams, that is the last one.
// `live`: the message is the answer under way, not one that broke off.
const Message = memo(function Message({ message, live }: { message: MessageView; live: boolean }) {
  if (message.error !== undefined) {
    return (
      <li className="rounded-md bg-status-error/10 px-3 py-2 text-desktop-sm text-status-error wrap-anywhere">
        Error: {message.error}
      </li>
    );
  }
  if (message.role === "user") {
    return (
      <li className="ml-auto w-fit max-w-full whitespace-pre-wrap rounded-md bg-surface-overlay/60 px-3 py-2 text-desktop-sm text-text-primary wrap-anywhere">
        {message.content}
      </li>
    );
  }
  return (
    <li>
      <AssistantMessage message={message} live={live} />
    </li>
  );
});

export interface ConversationProps {
  messages: readonly MessageView[];
  streaming: boolean;
  /** The posture's hint for an empty thread; none while the posture is unavailable. */
  emptyHint?: string;
}

function prefersReducedMotion(): boolean {
  return window.matchMedia?.("(prefers-reduced-motion: reduce)").matches === true;
}

/** A long thread is first drawn with this many of its newest messages, more than fill the view. */
export const FIRST_DRAWN = 30;

/**
 * The messages to draw: at first only the newest of a long thread, all of them once those have
 * been painted.
 */
function useDrawnMessages(messages: readonly MessageView[]) {
  const [whole, setWhole] = useState(() => messages.length <= FIRST_DRAWN);
  useEffect(() => {
    if (whole) return;
    let mounted = true;
    void afterNextFrame().then(() => {
      if (mounted) startTransition(() => setWhole(true));
    });
    return () => {
      mounted = false;
    };
  }, [whole]);
  return { whole, drawn: whole ? messages : messages.slice(-FIRST_DRAWN) };
}

/**
 * The active thread's messages, kept scrolled to the newest. Drawn again only when its props
 * change, and then a render late: the panel's other parts are not drawn a second time with it.
 */
export const Conversation = memo(function Conversation({
  messages: latest,
  streaming: now,
  emptyHint,
}: ConversationProps) {
  // While an answer streams, React may skip drawing a delta when the next one is already there.
  // The streaming flag is deferred with the messages: an answer that just ended is never drawn
  // as its last piece with the stream already over, which would read as broken off.
  const { whole, drawn: messages } = useDrawnMessages(useDeferredValue(latest));
  const streaming = useDeferredValue(now);
  const end = useRef<HTMLDivElement | null>(null);
  const count = messages.length;
  // Drawn at the newest at once, and kept there when the earlier messages come in above.
  useLayoutEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [whole]);
  useEffect(() => {
    end.current?.scrollIntoView?.({
      behavior: prefersReducedMotion() ? "auto" : "smooth",
      block: "end",
    });
  }, [count, streaming]);

  const last = messages.at(-1);
  return (
    // Block layout, not flex: a growing last message then lays out itself, not every message.
    <div className="min-h-0 flex-1 space-y-3 overflow-y-auto p-3">
      {count === 0 && emptyHint !== undefined ? (
        <p className="py-8 text-center text-desktop-sm text-text-secondary">{emptyHint}</p>
      ) : null}
      <ul aria-label="Conversation" className="space-y-3">
        {messages.map((message, index) => (
          <Message
            key={message.id}
            message={message}
            live={streaming && index === count - 1 && message.role === "assistant"}
          />
        ))}
      </ul>
      {streaming && last?.role !== "assistant" ? (
        <p className="text-desktop-xs text-text-tertiary">Thinking…</p>
      ) : null}
      <div ref={end} />
    </div>
  );
});

export interface PromptStartersProps {
  suggestions: readonly string[];
  onPick: (text: string) => void;
}

/** Starter prompts for an empty thread; a chip puts its text into the composer. */
export function PromptStarters({ suggestions, onPick }: PromptStartersProps) {
  if (suggestions.length === 0) return null;
  return (
    <div aria-label="Prompt starters" role="group" className="flex flex-wrap gap-2 px-3 pb-2">
      {suggestions.map((text) => (
        <button
          key={text}
          type="button"
          className="rounded-full border border-border-default px-3 py-1 text-desktop-xs text-text-secondary hover:bg-surface-overlay hover:text-text-primary"
          onClick={() => onPick(text)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}
