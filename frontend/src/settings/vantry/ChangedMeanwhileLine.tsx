/** A stored value that changed while the user's choices were unsaved, as the page names it. */
export interface StoredChange {
  label: string;
  value: string;
}

/** "Changed elsewhere meanwhile: Maximum steps is now 3 turns." Nothing without a change. */
export function changedMeanwhileText(changes: readonly StoredChange[]): string {
  if (changes.length === 0) return "";
  const named = changes.map(({ label, value }) => `${label} is now ${value}`).join("; ");
  return `Changed elsewhere meanwhile: ${named}. Your unsaved choices are kept.`;
}

/** The line under a section that names the stored values another change made meanwhile. */
export function ChangedMeanwhileLine({ changes }: { changes: readonly StoredChange[] }) {
  if (changes.length === 0) return null;
  return (
    <p className="break-words text-desktop-sm text-status-warning">
      {changedMeanwhileText(changes)}
    </p>
  );
}
