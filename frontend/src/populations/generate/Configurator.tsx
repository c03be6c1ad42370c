import { useId, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { leadingNumber } from "../../kit/numbers.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { NumericInput } from "../../kit/NumericInput.tsx";
import { Select, SelectItem } from "../../kit/Select.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { TitledCard } from "../TitledCard.tsx";
import { DemographicCards } from "./DemographicCards.tsx";
import { EDGE_CASE_OPTIONS, NO_EDGE_CASE, edgeCaseOf } from "./edgeCases.ts";
import { SaveConfigCard } from "./SaveConfigCard.tsx";
import { sizeBoundHint } from "./sizeField.ts";
import { useShownGeneration } from "./useShownGeneration.ts";
import { FIELD_LABEL } from "./styles.ts";

const COUNT_MIN = 1;
const COUNT_MAX = 1000000;
/** The Data Profile selector's value for no profile. */
const DEFAULT_PROFILE = "__default";
export const OFFLINE_NOTE =
  "Aldrem Bridge is offline — generation runs on the local Bridge. Retry from Settings → " +
  "Connection.";

export interface ConfiguratorProps {
  /** Whether the Bridge indicator is "online". */
  online: boolean;
  onGenerate: () => void;
}

/** The Count field: the number typed goes to the shared configuration unchanged. */
function CountField() {
  const count = useCorvaneStore((s) => s.generationConfig.count);
  const update = useCorvaneStore((s) => s.updateGenerationConfig);
  // The typed text, so an emptied field stays empty; a count set elsewhere replaces it.
  const [text, setText] = useState(String(count));
  const shown = leadingNumber(text) === count ? text : String(count);
  const id = useId();
  return (
    <div className="flex max-w-xs flex-col gap-1">
      <label htmlFor={id} className={FIELD_LABEL}>
        Count
      </label>
      <NumericInput
        id={id}
        min={COUNT_MIN}
        max={COUNT_MAX}
        value={shown}
        onValueChange={(typed) => {
          setText(typed);
          update({ count: leadingNumber(typed) });
        }}
      />
      <MessageLine message={sizeBoundHint(count)} role="status" />
    </div>
  );
}

/** The /generate page's configurator, bound to the shared configuration. */
export function Configurator({ online, onGenerate }: ConfiguratorProps) {
  const edgeCase = useCorvaneStore((s) => s.generationConfig.edgeCaseProfile);
  const profile = useCorvaneStore((s) => s.generationConfig.profile);
  const profiles = useCorvaneStore((s) => s.profiles);
  const update = useCorvaneStore((s) => s.updateGenerationConfig);
  useShownGeneration();

  return (
    <div className="flex flex-col gap-desktop-md">
      <DemographicCards />
      <TitledCard title="Population Size">
        <CountField />
      </TitledCard>
      <TitledCard title="Edge Case Profile" body={{ className: "max-w-xs" }}>
        <Select
          ariaLabel="Edge Case Profile"
          value={edgeCase ?? NO_EDGE_CASE}
          onValueChange={(value) => update({ edgeCaseProfile: edgeCaseOf(value) })}
        >
          {EDGE_CASE_OPTIONS.map((option) => (
            <SelectItem key={option.value} value={option.value}>
              {option.label}
            </SelectItem>
          ))}
        </Select>
      </TitledCard>
      {profiles.length > 0 && (
        <TitledCard title="Data Profile" body={{ className: "max-w-xs" }}>
          <Select
            ariaLabel="Data Profile"
            value={profile ?? DEFAULT_PROFILE}
            onValueChange={(value) =>
              update({ profile: value === DEFAULT_PROFILE ? undefined : value })
            }
          >
            <SelectItem value={DEFAULT_PROFILE}>Default</SelectItem>
            {profiles.map((learned, index) => (
              <SelectItem key={`${index}:${learned.name}`} value={learned.name}>
                {learned.name}
              </SelectItem>
            ))}
          </Select>
        </TitledCard>
      )}
      <SaveConfigCard online={online} />
      <div className="flex flex-col items-start gap-desktop-xs">
        <Button size="lg" disabled={!online} onClick={onGenerate}>
          Generate Population
        </Button>
        {!online && <p className="text-desktop-xs text-text-secondary">{OFFLINE_NOTE}</p>}
      </div>
    </div>
  );
}
