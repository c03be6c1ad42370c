import { useCallback, useEffect, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardHeader, CardTitle } from "../../kit/Card.tsx";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { STATUS_TEXT } from "../styles.ts";
import type { PopulationConfig } from "../../shared/population/types.ts";
import { exportSavedConfig, fetchSavedConfigs, loadSavedConfig } from "./savedConfigActions.ts";

const EMPTY_TEXT =
  "No saved configs yet. Configure a population and click Save config to reuse it later.";

/** The Bridge's saved configurations with their Load and Export actions. */
export function SavedConfigs() {
  const [configs, setConfigs] = useState<PopulationConfig[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);

  const list = useCallback(async () => setConfigs(await fetchSavedConfigs()), []);
  useEffect(() => {
    void list();
  }, [list]);

  const act = async (action: (name: string) => Promise<string>, name: string) => {
    setBusy(true);
    const message = await action(name);
    setBusy(false);
    setStatus(message);
  };

  if (configs === null) {
    return <p className="text-desktop-sm text-text-secondary">Loading saved configs…</p>;
  }
  if (configs.length === 0) {
    return <p className={STATUS_TEXT}>{EMPTY_TEXT}</p>;
  }
  return (
    <Card>
      <CardHeader className="flex items-center justify-between gap-desktop-sm">
        <CardTitle>Saved configs</CardTitle>
        <Button variant="ghost" size="sm" onClick={() => void list()}>
          Refresh
        </Button>
      </CardHeader>
      <CardContent className="flex flex-col gap-desktop-xs">
        <ul className="flex flex-col divide-y divide-border-subtle">
          {configs.map((config, index) => (
            <li key={`${index}:${config.name}`} className="flex items-center gap-desktop-sm py-2">
              <span className="min-w-0 flex-1 truncate text-desktop-sm text-text-primary">
                {config.name}
              </span>
              <Button
                variant="secondary"
                size="sm"
                disabled={busy}
                aria-label={`Load ${config.name}`}
                onClick={() => void act(loadSavedConfig, config.name)}
              >
                Load
              </Button>
              <Button
                variant="secondary"
                size="sm"
                disabled={busy}
                aria-label={`Export ${config.name} as recipe`}
                onClick={() => void act(exportSavedConfig, config.name)}
              >
                Export as recipe
              </Button>
            </li>
          ))}
        </ul>
        <MessageLine message={status} role="status" className={STATUS_TEXT} />
      </CardContent>
    </Card>
  );
}
