import { HighContrastToggle } from "../frame/HighContrastToggle.tsx";
import { corvaneValueHistory } from "../settings/valueHistory/corvaneValueHistory.ts";
import { PaidValueHistoryPanel } from "../settings/valueHistory/PaidValueHistoryPanel.tsx";

// Until the settings page lands: its display setting and the value history.
export function SettingsPage() {
  return (
    <div className="flex h-full flex-col gap-desktop-md overflow-y-auto p-desktop-lg">
      <h1 className="ah-text-title">Settings</h1>
      <HighContrastToggle />
      <PaidValueHistoryPanel repository={corvaneValueHistory()} productName="Corvane" />
    </div>
  );
}
