import { Suspense, useState, type RefObject } from "react";

import { useSampleData } from "../tour/sampleData.tsx";
import { Button, Card, EmptyState, Skeleton } from "../../kit/index.ts";
import { lazyNamed } from "../../kit/lazyNamed.ts";
import { countOf } from "../../kit/numbers.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { ConnectPanel } from "./ConnectPanel.tsx";
import type { ProviderChoice } from "./ProviderSelect.tsx";
import { SampleSchemaPanel } from "./SampleSchemaPanel.tsx";
import { UploadPanel } from "./UploadPanel.tsx";
import { useSchemaSources } from "./useSchemaSources.ts";

// The graph and its library load with the first schema, not with the page.
const SchemaGraph = lazyNamed(() => import("./SchemaGraph.tsx"), "SchemaGraph");

const EMPTY_TEXT =
  "Pick a sample schema, connect a database, or upload a DDL file above to see its structure here.";

export type SchemaSourceMode = "sample" | "connect" | "upload";

const MODES: readonly { mode: SchemaSourceMode; label: string }[] = [
  { mode: "sample", label: "Sample Schema" },
  { mode: "connect", label: "Connect Database" },
  { mode: "upload", label: "Upload DDL" },
];

export interface SchemaStepProps {
  onContinue: () => void;
  /** The sample-schema panel, for the tour's first bubble. */
  tourAnchor?: RefObject<HTMLDivElement | null>;
}

/** The wizard's first step: bring a schema into the Bridge, then see it as a graph. */
export function SchemaStep({ onContinue, tourAnchor }: SchemaStepProps) {
  const [mode, setMode] = useState<SchemaSourceMode>("sample");
  const sources = useSchemaSources();
  const sample = useSampleData();
  const schema = useCorvaneStore((s) => s.schema);

  const library = sample.active ? (sample.data?.library ?? []) : sources.library;
  const tableCount = schema?.tables?.length ?? 0;
  const providerChoice: ProviderChoice = {
    provider: sources.provider,
    onProviderChange: sources.setProvider,
  };

  return (
    <div className="flex min-h-full flex-col gap-4 p-desktop-md">
      <Card className="flex flex-col gap-4 p-5">
        <div role="group" aria-label="Schema source" className="flex flex-wrap gap-2">
          {MODES.map((entry) => (
            <Button
              key={entry.mode}
              variant={mode === entry.mode ? "primary" : "secondary"}
              size="sm"
              aria-pressed={mode === entry.mode}
              onClick={() => setMode(entry.mode)}
            >
              {entry.label}
            </Button>
          ))}
        </div>
        {mode === "sample" && (
          <SampleSchemaPanel
            library={library}
            loading={sources.libraryLoading && !sample.active}
            loadingName={sources.loadingName}
            onPick={(name) => void sources.pickLibrarySchema(name)}
            anchor={tourAnchor}
          />
        )}
        {mode === "connect" && (
          <ConnectPanel
            {...providerChoice}
            connectionString={sources.connectionString}
            onConnectionStringChange={sources.setConnectionString}
            connecting={sources.connecting}
            onConnect={() => void sources.connect()}
          />
        )}
        {mode === "upload" && (
          <UploadPanel
            {...providerChoice}
            ddl={sources.ddl}
            onDdlChange={sources.setDdl}
            parsing={sources.parsing}
            onIngest={() => void sources.ingest()}
            warnings={sources.warnings}
          />
        )}
        <MessageLine message={sources.error} />
      </Card>
      {schema ? (
        <>
          <div className="flex items-center justify-between gap-3">
            <h3 className="text-desktop-base font-semibold text-text-primary">
              {`Schema Preview — ${countOf(tableCount, "table")} detected`}
            </h3>
            <Button onClick={onContinue}>Continue →</Button>
          </div>
          <Suspense fallback={<Skeleton height={420} aria-label="Loading schema graph" />}>
            <SchemaGraph schema={schema} />
          </Suspense>
        </>
      ) : (
        <Card className="py-10">
          <EmptyState title="No schema connected yet" description={EMPTY_TEXT} />
        </Card>
      )}
    </div>
  );
}
