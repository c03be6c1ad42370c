import type { DatabaseProvider } from "../shared/population/types.ts";

export interface ProviderOption {
  value: DatabaseProvider;
  label: string;
}

/** The database providers, in the order offered. */
export const PROVIDERS: readonly ProviderOption[] = [
  { value: "postgres", label: "PostgreSQL" },
  { value: "sqlserver", label: "SQL Server" },
  { value: "mysql", label: "MySQL" },
  { value: "sqlite", label: "SQLite" },
];

export function isDatabaseProvider(value: string): value is DatabaseProvider {
  return PROVIDERS.some((provider) => provider.value === value);
}
