import { HighContrastToggle } from "../frame/HighContrastToggle.tsx";

// Until the settings page lands: its display setting only.
export function SettingsPage() {
  return (
    <div className="flex flex-col gap-desktop-md p-desktop-lg">
      <h1 className="ah-text-title">Settings</h1>
      <HighContrastToggle />
    </div>
  );
}
