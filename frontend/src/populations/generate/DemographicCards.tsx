import { useId, useState } from "react";
import { TitledCard } from "../TitledCard.tsx";
import { FIELD_LABEL } from "./styles.ts";

const AGE_BOUND = 120;

interface SliderProps {
  label: string;
  value: number;
  max: number;
  onChange: (value: number) => void;
}

function Slider({ label, value, max, onChange }: SliderProps) {
  const id = useId();
  return (
    <div className="flex flex-1 flex-col gap-1">
      <label htmlFor={id} className={FIELD_LABEL}>
        {label}
      </label>
      <input
        id={id}
        type="range"
        min={0}
        max={max}
        value={value}
        onChange={(event) => onChange(Number(event.target.value))}
        className="w-full accent-shell-accent-current"
      />
    </div>
  );
}

/** The age range and sex ratio: shown and kept on the page only, never sent. */
export function DemographicCards() {
  const [ageMin, setAgeMin] = useState(0);
  const [ageMax, setAgeMax] = useState(100);
  const [maleShare, setMaleShare] = useState(50);

  return (
    <>
      <TitledCard title="Age Range" body={{ className: "flex items-end gap-desktop-md" }}>
        <Slider
          label="Age Min"
          value={ageMin}
          max={AGE_BOUND}
          onChange={(value) => setAgeMin(Math.min(value, ageMax))}
        />
        <span className="pb-1 text-desktop-sm tabular-nums text-text-primary">
          {`${ageMin} – ${ageMax}`}
        </span>
        <Slider
          label="Age Max"
          value={ageMax}
          max={AGE_BOUND}
          onChange={(value) => setAgeMax(Math.max(value, ageMin))}
        />
      </TitledCard>
      <TitledCard title="Sex Distribution" body={{ className: "flex flex-col gap-desktop-xs" }}>
        <Slider label="Sex Ratio" value={maleShare} max={100} onChange={setMaleShare} />
        <div className="flex justify-between text-desktop-sm tabular-nums text-text-secondary">
          <span>{`Male ${maleShare}%`}</span>
          <span>{`Female ${100 - maleShare}%`}</span>
        </div>
      </TitledCard>
    </>
  );
}
