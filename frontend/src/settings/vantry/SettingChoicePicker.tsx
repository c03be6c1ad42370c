import { useId } from "react";

import type { SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import { Select, SelectItem } from "../../kit/Select.tsx";
import { choiceLabel, choiceOptions, type ChoiceLabelling } from "./operationsModel.ts";

export type SettingChoicePickerProps = {
  label: string;
  entry: SettingEntry | undefined;
  value: number;
  offered: readonly number[];
  disabled: boolean;
  onChange: (value: number) => void;
} & ChoiceLabelling;

/** A labelled choice among the values a setting permits; choosing only reports the value. */
export function SettingChoicePicker({
  label,
  entry,
  value,
  offered,
  disabled,
  onChange,
  ...labelling
}: SettingChoicePickerProps) {
  const labelId = useId();
  const options = choiceOptions(entry, value, offered);
  return (
    <div className="flex min-w-0 flex-col gap-1.5">
      <span id={labelId} className="text-desktop-sm font-medium text-text-secondary">
        {label}
      </span>
      <Select
        aria-labelledby={labelId}
        size="sm"
        value={String(value)}
        disabled={disabled}
        onValueChange={(next) => onChange(Number(next))}
      >
        {options.map((option) => (
          <SelectItem key={option} value={String(option)}>
            {choiceLabel(labelling, option)}
          </SelectItem>
        ))}
      </Select>
    </div>
  );
}
