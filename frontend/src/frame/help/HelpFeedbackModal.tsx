import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";
import { hasShellGlobal, shellInvokeCommand } from "../../host/invoke.ts";
import type { HelpDiagnostics } from "../../host/platform.ts";
import {
  Button,
  Input,
  Modal,
  ModalFooter,
  Select,
  SelectItem,
  Textarea,
  Toggle,
} from "../../kit/index.ts";
import {
  HELP_FEEDBACK_MIN_MESSAGE_LENGTH,
  type FeedbackCategory,
  type FeedbackResult,
  type FeedbackSubmission,
} from "./submitFeedback.ts";

export interface HelpFeedbackModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  diagnostics: HelpDiagnostics;
  onSubmit?: (submission: FeedbackSubmission) => Promise<FeedbackResult> | void;
}

type Status =
  | { kind: "idle" }
  | { kind: "sending" }
  | { kind: "error"; message: string }
  | { kind: "success"; issueUrl?: string };

const CATEGORIES: { value: FeedbackCategory; label: string }[] = [
  { value: "bug", label: "Bug" },
  { value: "feature", label: "Feature" },
  { value: "question", label: "Question" },
  { value: "other", label: "Other" },
];

const SUBMIT_FALLBACK = "Could not submit feedback. Please try again.";

const LABEL = "mb-1 block text-desktop-sm font-medium text-text-primary";
const HINT = "font-normal text-text-tertiary";

/** Only an https address is offered as the issue link. */
export function isHttpsUrl(value: string | undefined): value is string {
  if (!value) return false;
  try {
    return new URL(value).protocol === "https:";
  } catch {
    return false;
  }
}

function isPromise<T>(value: unknown): value is Promise<T> {
  return typeof (value as { then?: unknown } | null)?.then === "function";
}

function FieldLabel({
  htmlFor,
  hint,
  children,
}: {
  htmlFor: string;
  hint: string;
  children: ReactNode;
}) {
  return (
    <label htmlFor={htmlFor} className={LABEL}>
      {children} <span className={HINT}>{hint}</span>
    </label>
  );
}

function AttachedDiagnostics({ diagnostics }: { diagnostics: HelpDiagnostics }) {
  const rows: [string, string][] = [
    ["App", diagnostics.appName],
    ["Version", diagnostics.appVersion ?? "unknown"],
    ["OS", diagnostics.os ?? "unknown"],
    ["Route", diagnostics.route || "unknown"],
  ];
  return (
    <div
      className="rounded-md border border-border-default bg-surface-raised p-3"
      data-testid="help-diagnostics"
    >
      <p className="mb-2 text-desktop-xs font-medium text-text-secondary">Attached automatically</p>
      <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-desktop-xs">
        {rows.map(([term, value]) => (
          <div key={term} className="contents">
            <dt className="text-text-tertiary">{term}</dt>
            <dd className="truncate text-text-primary">{value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

/** Opens the issue through the host, whose allow-list decides; a plain page opens it itself. */
function openIssue(event: MouseEvent<HTMLAnchorElement>, url: string) {
  if (!hasShellGlobal()) return;
  event.preventDefault();
  void shellInvokeCommand("open_external_url", { url });
}

function SuccessView({ issueUrl, onDone }: { issueUrl?: string; onDone: () => void }) {
  return (
    <div data-testid="help-feedback-success">
      <p className="text-desktop-sm text-text-secondary">We'll follow up if we need more detail.</p>
      {isHttpsUrl(issueUrl) && (
        <a
          href={issueUrl}
          target="_blank"
          rel="noopener noreferrer"
          onClick={(event) => openIssue(event, issueUrl)}
          className="mt-3 inline-block text-desktop-sm text-accent-current underline"
        >
          View your issue
        </a>
      )}
      <ModalFooter>
        <Button onClick={onDone}>Done</Button>
      </ModalFooter>
    </div>
  );
}

/** The help and feedback dialog: a category, a message, an optional e-mail and the diagnostics. */
export function HelpFeedbackModal({
  open,
  onOpenChange,
  diagnostics,
  onSubmit,
}: HelpFeedbackModalProps) {
  const [category, setCategory] = useState<FeedbackCategory>("bug");
  const [message, setMessage] = useState("");
  const [email, setEmail] = useState("");
  const [includeScreenshot, setIncludeScreenshot] = useState(false);
  const [includeLogs, setIncludeLogs] = useState(false);
  const [status, setStatus] = useState<Status>({ kind: "idle" });
  // Bumped on every reset, so an answer that arrives after closing is dropped.
  const generation = useRef(0);

  useEffect(() => {
    if (open) return;
    generation.current += 1;
    setCategory("bug");
    setMessage("");
    setEmail("");
    setIncludeScreenshot(false);
    setIncludeLogs(false);
    setStatus({ kind: "idle" });
  }, [open]);

  const close = () => onOpenChange(false);
  const trimmed = message.trim();
  const sending = status.kind === "sending";
  const canSend = trimmed.length >= HELP_FEEDBACK_MIN_MESSAGE_LENGTH && !sending;

  const send = () => {
    if (!canSend) return;
    const trimmedEmail = email.trim();
    const submission: FeedbackSubmission = {
      category,
      message: trimmed,
      ...(trimmedEmail !== "" && { email: trimmedEmail }),
      diagnostics,
      optIns: { includeScreenshot, includeLogs },
    };
    const answer = onSubmit?.(submission);
    if (!isPromise<FeedbackResult>(answer)) {
      close();
      return;
    }
    const current = generation.current;
    setStatus({ kind: "sending" });
    answer.then(
      (result) => {
        if (current !== generation.current) return;
        if (result?.ok) setStatus({ kind: "success", issueUrl: result.issueUrl });
        else setStatus({ kind: "error", message: result?.error || SUBMIT_FALLBACK });
      },
      () => {
        if (current === generation.current) setStatus({ kind: "error", message: SUBMIT_FALLBACK });
      },
    );
  };

  if (status.kind === "success") {
    return (
      <Modal
        open={open}
        onOpenChange={onOpenChange}
        title="Thanks — we got it"
        description="Your feedback was sent and turned into a tracked issue."
        data-testid="help-feedback-dialog"
      >
        <SuccessView issueUrl={status.issueUrl} onDone={close} />
      </Modal>
    );
  }

  const sendLabel = sending ? "Sending…" : status.kind === "error" ? "Try again" : "Send feedback";
  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title="Help & feedback"
      description="Tell us what's working or what's broken. The context below is attached so we can reproduce it."
      size="lg"
      // In a short window the fields scroll; the error and the buttons stay in view.
      className="flex flex-col overflow-hidden"
      data-testid="help-feedback-dialog"
    >
      <div
        className="-mx-1 flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-1 pb-1"
        data-testid="help-feedback-fields"
      >
        <div>
          <label htmlFor="help-feedback-category" className={LABEL}>
            Category
          </label>
          <Select
            id="help-feedback-category"
            value={category}
            onValueChange={(value) => setCategory(value as FeedbackCategory)}
          >
            {CATEGORIES.map(({ value, label }) => (
              <SelectItem key={value} value={value}>
                {label}
              </SelectItem>
            ))}
          </Select>
        </div>
        <div>
          <FieldLabel htmlFor="help-feedback-message" hint="(required, min 10 characters)">
            Message
          </FieldLabel>
          <Textarea
            id="help-feedback-message"
            rows={4}
            placeholder="Describe what happened…"
            value={message}
            onChange={(event) => setMessage(event.target.value)}
          />
        </div>
        <div>
          <FieldLabel htmlFor="help-feedback-email" hint="(optional)">
            Email
          </FieldLabel>
          <Input
            id="help-feedback-email"
            type="email"
            placeholder="you@example.com"
            value={email}
            onChange={(event) => setEmail(event.target.value)}
          />
        </div>
        <AttachedDiagnostics diagnostics={diagnostics} />
        <div className="flex flex-col gap-2">
          <Toggle
            label="Include a screenshot"
            checked={includeScreenshot}
            onCheckedChange={setIncludeScreenshot}
          />
          <Toggle
            label="Include recent logs"
            checked={includeLogs}
            onCheckedChange={setIncludeLogs}
          />
        </div>
      </div>
      {status.kind === "error" && (
        <div
          role="alert"
          className="mt-4 shrink-0 rounded-md border border-status-error/40 bg-status-error/10 p-3 text-desktop-sm text-status-error"
          data-testid="help-feedback-error"
        >
          {status.message}
        </div>
      )}
      <ModalFooter className="shrink-0">
        <Button variant="secondary" onClick={close}>
          Cancel
        </Button>
        <Button onClick={send} disabled={!canSend} data-testid="help-feedback-send">
          {sendLabel}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
