import type { VantrySettingsSurfaceProps } from "./types.ts";

// Placeholder until the surface lands.
export function VantrySettingsSurface(_props: VantrySettingsSurfaceProps) {
  return <div data-testid="vantry-settings-surface" />;
}
