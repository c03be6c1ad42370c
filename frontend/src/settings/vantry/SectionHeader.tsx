import type { ReactNode } from "react";

/** The frame of a box inside a section. */
export const BOX = "rounded-[var(--ah-radius-surface)] border border-border-subtle";

export interface SectionHeaderProps {
  titleId: string;
  title: string;
  line: string;
  /** Before the title (an icon). */
  icon?: ReactNode;
  /** Beside the title. */
  chips?: ReactNode;
}

/** A section's title with its chips and the line below it. */
export function SectionHeader({ titleId, title, line, icon, chips }: SectionHeaderProps) {
  return (
    <header className="flex min-w-0 flex-col gap-1">
      <div className="flex flex-wrap items-center gap-2">
        {icon}
        <h2 id={titleId} className="ah-text-heading text-text-primary">
          {title}
        </h2>
        {chips}
      </div>
      <p className="text-desktop-sm text-text-secondary">{line}</p>
    </header>
  );
}
