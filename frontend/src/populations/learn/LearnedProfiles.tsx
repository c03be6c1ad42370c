import type { KeyboardEvent } from "react";
import { Card } from "../../kit/Card.tsx";
import { cn } from "../../kit/cn.ts";
import { countOf } from "../../kit/numbers.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { formatLocalDate } from "../format.ts";
import { CHOSEN } from "../styles.ts";

/** The store's learned profiles as cards; clicking one selects it. */
export function LearnedProfiles() {
  const profiles = useCorvaneStore((s) => s.profiles);
  const selectedProfile = useCorvaneStore((s) => s.selectedProfile);
  const setSelectedProfile = useCorvaneStore((s) => s.setSelectedProfile);

  return (
    <section className="flex flex-col gap-desktop-sm">
      <h2 className="text-desktop-lg font-semibold text-text-primary">Learned Profiles</h2>
      {profiles.length === 0 ? (
        <p className="text-desktop-sm text-text-secondary">
          No profiles yet. Start learning to create your first profile.
        </p>
      ) : (
        <div className="grid gap-desktop-sm md:grid-cols-2">
          {profiles.map((profile, index) => {
            const selected = profile.name === selectedProfile;
            const select = () => setSelectedProfile(profile.name);
            const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
              if (event.key !== "Enter" && event.key !== " ") return;
              event.preventDefault();
              select();
            };
            const counts = `${countOf(profile.tableCount, "table")} · ${countOf(profile.rowCount, "row")}`;
            return (
              <Card
                key={`${index}:${profile.name}`}
                interactive
                role="button"
                tabIndex={0}
                aria-pressed={selected}
                onClick={select}
                onKeyDown={onKeyDown}
                className={cn("flex flex-col gap-1 p-4", selected && CHOSEN)}
              >
                <span className="truncate text-desktop-base font-semibold text-text-primary">
                  {profile.name}
                </span>
                <span className="text-desktop-sm text-text-secondary">{`${counts} sampled`}</span>
                <span className="text-desktop-xs text-text-tertiary">
                  {`Created ${formatLocalDate(profile.createdAt)}`}
                </span>
              </Card>
            );
          })}
        </div>
      )}
    </section>
  );
}
