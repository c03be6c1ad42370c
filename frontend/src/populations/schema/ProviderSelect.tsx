import { Select, SelectItem } from "../../kit/index.ts";
import { PROVIDERS, isDatabaseProvider } from "../providers.ts";
import type { DatabaseProvider } from "../../shared/population/types.ts";

/** A form's provider choice, held by its caller. */
export interface ProviderChoice {
  provider: DatabaseProvider;
  onProviderChange: (provider: DatabaseProvider) => void;
}

export function ProviderSelect({
  value,
  onChange,
  size = "md",
  className,
}: {
  value: DatabaseProvider;
  onChange: (provider: DatabaseProvider) => void;
  size?: "sm" | "md";
  className?: string;
}) {
  return (
    <Select
      ariaLabel="Provider"
      value={value}
      onValueChange={(next) => {
        if (isDatabaseProvider(next)) onChange(next);
      }}
      size={size}
      className={className}
    >
      {PROVIDERS.map((provider) => (
        <SelectItem key={provider.value} value={provider.value}>
          {provider.label}
        </SelectItem>
      ))}
    </Select>
  );
}
