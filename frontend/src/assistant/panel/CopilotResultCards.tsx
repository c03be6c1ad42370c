import { Badge } from "../../kit/Badge.tsx";
import type {
  TranscriptArtifact,
  TranscriptEvidence,
  TranscriptVerification,
} from "../transcript/projectAgentTranscript.ts";
import { byteSize, counted, inWords, shortId } from "./format.ts";
import { VerificationCard } from "./VerificationCard.tsx";

export interface CopilotResultCardsProps {
  artifacts?: readonly TranscriptArtifact[];
  evidence?: readonly TranscriptEvidence[];
  verification?: TranscriptVerification;
}

const CARD = "rounded-md border border-border-default bg-surface-overlay/60 p-2 text-desktop-xs";

/** What a run produced: its artifacts, the evidence it cites and its verification. */
export function CopilotResultCards({ artifacts, evidence, verification }: CopilotResultCardsProps) {
  const hasArtifacts = artifacts !== undefined && artifacts.length > 0;
  const hasEvidence = evidence !== undefined && evidence.length > 0;
  if (!hasArtifacts && !hasEvidence && verification === undefined) return null;
  return (
    <div className="flex flex-col gap-2">
      {hasArtifacts ? (
        <section className={CARD}>
          <h4 className="font-medium text-text-primary">{counted(artifacts.length, "artifact")}</h4>
          <ul>
            {artifacts.map((artifact) => (
              <li key={artifact.artifactId} className="flex items-center gap-2 text-text-secondary">
                <span>{inWords(artifact.artifactType)}</span>
                <span>{byteSize(artifact.byteLength)}</span>
                <Badge
                  size="sm"
                  variant="neutral"
                  title={`Data class ${artifact.dataClass} · ${artifact.capabilityId} · ${artifact.artifactId}`}
                >
                  {artifact.dataClass}
                </Badge>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {hasEvidence ? (
        <section className={CARD}>
          <h4 className="font-medium text-text-primary">Evidence</h4>
          <ul>
            {evidence.map((entry) => (
              <li
                key={`${entry.relationship}:${entry.artifactId}`}
                className="flex gap-2 text-text-secondary"
              >
                <span>{inWords(entry.relationship)}</span>
                <span title={entry.artifactId} className="font-mono">
                  {shortId(entry.artifactId)}
                </span>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {verification !== undefined ? <VerificationCard verification={verification} /> : null}
    </div>
  );
}
