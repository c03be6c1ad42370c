import { useId } from "react";
import { Kbd } from "../../kit/chords/Kbd.tsx";

const ROWS: ReadonlyArray<[string, string]> = [
  [">", "Filter to commands only."],
  ["@", "Filter to symbols (recent sessions, populations, etc.)."],
  ["?", "Show this help legend."],
  ["(none)", "Search across every entry."],
];

/** What help mode shows instead of the list. */
export function PaletteLegend() {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} className="mt-3 px-2 py-1">
      <h3
        id={headingId}
        className="mb-2 text-desktop-xs font-semibold uppercase tracking-wider text-text-tertiary"
      >
        Prefix legend
      </h3>
      <dl className="grid grid-cols-[4rem_1fr] gap-x-3 gap-y-1.5 text-desktop-sm">
        {ROWS.map(([prefix, meaning]) => (
          <div key={prefix} className="contents">
            <dt className="font-mono text-text-primary">{prefix}</dt>
            <dd className="text-text-secondary">{meaning}</dd>
          </div>
        ))}
      </dl>
      <p className="mt-3 flex items-center gap-2 text-desktop-sm text-text-secondary">
        <Kbd chord="mod+/" />
        <span>Show all keyboard shortcuts.</span>
      </p>
    </section>
  );
}
