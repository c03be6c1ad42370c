import {
  projectAgentTranscript,
  type TranscriptArtifact,
  type TranscriptEvidence,
  type TranscriptLine,
  type TranscriptVerification,
} from "../transcript/projectAgentTranscript.ts";
import type { AiMessage, AiThread, VantryPosture } from "../types.ts";
import { runStatusView, type RunStatusView } from "./runNotice.ts";

// The threads of the store as the panel shows them: agent steps as transcript lines.

export interface MessageView {
  id: string;
  role: "user" | "assistant";
  content: string;
  tokensUsed?: number;
  error?: string;
  steps?: TranscriptLine[];
  artifacts?: TranscriptArtifact[];
  evidence?: TranscriptEvidence[];
  verification?: TranscriptVerification;
  runStatus?: RunStatusView;
  plan?: string[];
  background?: boolean;
  incomplete?: boolean;
}

export interface ThreadView {
  id: string;
  title: string;
  mode: VantryPosture;
  archived: boolean;
  updatedAt: string;
  messages: MessageView[];
}

// The store replaces a thread or message whenever it changes, so a view made once stays right
// for its object: while an answer streams, only the changing message is made again.
const messageViews = new WeakMap<AiMessage, MessageView>();
const threadViews = new WeakMap<AiThread, ThreadView>();

export function messageView(message: AiMessage): MessageView {
  const made = messageViews.get(message);
  if (made !== undefined) return made;
  const view: MessageView = { id: message.id, role: message.role, content: message.content };
  if (message.tokensUsed !== undefined) view.tokensUsed = message.tokensUsed;
  if (message.error !== undefined) view.error = message.error;
  if (message.steps !== undefined && message.steps.length > 0) {
    const transcript = projectAgentTranscript(message.steps);
    view.steps = transcript.steps;
    if (transcript.artifacts.length > 0) view.artifacts = transcript.artifacts;
    if (transcript.evidence.length > 0) view.evidence = transcript.evidence;
    if (transcript.verification !== undefined) view.verification = transcript.verification;
  }
  if (message.runStatus !== undefined) view.runStatus = runStatusView(message.runStatus);
  if (message.approvedPlan !== undefined) view.plan = message.approvedPlan;
  if (message.background === true) view.background = true;
  if (message.incomplete === true) view.incomplete = true;
  messageViews.set(message, view);
  return view;
}

export function threadView(thread: AiThread): ThreadView {
  const made = threadViews.get(thread);
  if (made !== undefined) return made;
  const view: ThreadView = {
    id: thread.id,
    title: thread.title,
    mode: thread.mode,
    archived: thread.archived,
    updatedAt: thread.updatedAt,
    messages: thread.messages.map(messageView),
  };
  threadViews.set(thread, view);
  return view;
}
