import type { ReactNode } from "react";
import { cn } from "../kit/cn.ts";
import { SupportLink } from "../kit/SupportLink.tsx";

const PROBLEM_LINK =
  "text-desktop-sm text-shell-accent-current underline-offset-2 " +
  "hover:underline focus-visible:underline";

/** A text button that acts like a link ("Copy diagnostics"); nothing without a handler. */
export function ProblemLink({ onClick, children }: { onClick?: () => void; children: ReactNode }) {
  if (onClick === undefined) return null;
  return (
    <button type="button" className={PROBLEM_LINK} onClick={onClick}>
      {children}
    </button>
  );
}

export interface ProblemViewProps {
  icon: ReactNode;
  title: ReactNode;
  description: ReactNode;
  /** The problem-report link's subject. */
  supportSubject: string;
  children?: ReactNode;
  className?: string;
}

/** The centred alert shown in place of a view that cannot go on: icon, title, text, actions. */
export function ProblemView({
  icon,
  title,
  description,
  supportSubject,
  children,
  className,
}: ProblemViewProps) {
  return (
    <div
      role="alert"
      className={cn(
        "flex min-h-[50vh] flex-col items-center justify-center gap-desktop-sm px-8 py-10",
        "text-center",
        className,
      )}
    >
      {icon}
      <h2 className="text-desktop-xl font-semibold text-text-primary">{title}</h2>
      <div className="max-w-[28rem] text-desktop-sm text-text-secondary">{description}</div>
      {children}
      <SupportLink subject={supportSubject} />
    </div>
  );
}
