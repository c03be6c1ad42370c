import type { AutonomySettingsSectionProps } from "./types.ts";

// Placeholder until the section lands.
export function AutonomySettingsSection(_props: AutonomySettingsSectionProps) {
  return <section id="vantry-autonomy" />;
}
