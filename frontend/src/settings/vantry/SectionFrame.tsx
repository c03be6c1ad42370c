import { useId, type ReactNode } from "react";

import { Card } from "../../kit/Card.tsx";
import { ManagedByOrgChip } from "../../kit/ManagedByOrgChip.tsx";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import { textOf } from "./settingLookup.ts";

export interface SectionFrameProps {
  id: string;
  title: string;
  description: string;
  /** Shows the organisation chip, with the policy's source as its hint. */
  managedBy?: EffectiveSettings | null;
  /** Before the title (an icon). */
  icon?: ReactNode;
  /** Beside the title. */
  chips?: ReactNode;
  children: ReactNode;
}

/** A section of the settings surface: a titled card that in-page links can reach by its id. */
export function SectionFrame(props: SectionFrameProps) {
  const { id, title, description, managedBy, icon, chips, children } = props;
  const headingId = useId();
  return (
    <section id={id} aria-labelledby={headingId} className="min-w-0 scroll-mt-16">
      <Card className="flex min-w-0 flex-col gap-5 p-5">
        <header className="flex min-w-0 flex-col gap-1">
          <div className="flex flex-wrap items-center gap-2">
            {icon}
            <h3 id={headingId} className="text-desktop-lg font-semibold text-text-primary">
              {title}
            </h3>
            {managedBy && <ManagedByOrgChip sourcePath={textOf(managedBy.policy.sourcePath)} />}
            {chips}
          </div>
          <p className="text-desktop-sm text-text-secondary">{description}</p>
        </header>
        {children}
      </Card>
    </section>
  );
}
