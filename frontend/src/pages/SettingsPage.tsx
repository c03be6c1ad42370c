import { Activity, Eye, Lightbulb, Plug, Scale, Sparkles } from "lucide-react";
import { Suspense } from "react";
import { Icon } from "../kit/Icon.tsx";
import { ModuleHero } from "../kit/ModuleHero.tsx";
import { SettingsShell, type SettingsTab } from "../kit/SettingsShell.tsx";
import { AboutTab } from "../settings/page/AboutTab.tsx";
import { AiTab } from "./settings/AiTab.tsx";
import { ConnectionTab } from "../settings/page/ConnectionTab.tsx";
import { DisplayTab } from "../settings/page/DisplayTab.tsx";
import { useSettingsQuery, type SettingsTabId } from "../settings/page/settingsQuery.ts";
import { CorvaneSuggestionSettings } from "../assistant/ambient/CorvaneSuggestionSettings.tsx";
import { corvaneValueHistory } from "../shared/valueHistory/corvaneValueHistory.ts";
import { PaidValueHistoryPanel } from "../settings/valueHistory/PaidValueHistoryPanel.tsx";

interface PageTab extends SettingsTab {
  id: SettingsTabId;
}

function settingsTabs(returnTo: string | null): PageTab[] {
  return [
    {
      id: "connection",
      label: "Connection",
      icon: <Icon icon={Plug} />,
      content: <ConnectionTab />,
    },
    {
      id: "ai",
      label: "AI",
      icon: <Icon icon={Sparkles} />,
      content: <AiTab returnTo={returnTo} />,
    },
    { id: "display", label: "Display", icon: <Icon icon={Eye} />, content: <DisplayTab /> },
    {
      id: "value",
      label: "Value history",
      icon: <Icon icon={Activity} />,
      content: <PaidValueHistoryPanel repository={corvaneValueHistory()} productName="Corvane" />,
    },
    {
      id: "suggestions",
      label: "Suggestions",
      icon: <Icon icon={Lightbulb} />,
      content: <CorvaneSuggestionSettings />,
    },
    { id: "about", label: "About", icon: <Icon icon={Scale} />, content: <AboutTab /> },
  ];
}

function SettingsContent() {
  const { tab, returnTo, selectTab } = useSettingsQuery();
  return (
    <SettingsShell
      data-testid="settings-page"
      // Positioned, so that its hidden form elements overflow this scroller and not the frame's.
      className="relative h-full overflow-y-auto"
      tabs={settingsTabs(returnTo)}
      activeTab={tab}
      onTabChange={selectTab}
      header={
        <ModuleHero
          eyebrow="Corvane"
          title="Settings"
          description="Manage the Bridge connection and display preferences."
        />
      }
    />
  );
}

/** The /settings page: six tabs, the active one and the return target in the query. */
export function SettingsPage() {
  return (
    <Suspense fallback={<div data-testid="settings-page-loading" />}>
      <SettingsContent />
    </Suspense>
  );
}
