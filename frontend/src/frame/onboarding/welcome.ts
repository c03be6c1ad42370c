/** A shortcut the welcome lists: its label and chord text such as "mod+K". */
export interface WelcomeShortcut {
  label: string;
  shortcut: string;
}

/** What the first-run welcome says. */
export interface WelcomeContent {
  eyebrow: string;
  title: string;
  description: string;
  firstRunSteps: readonly string[];
  /** Present when the welcome offers the sample-data tour. */
  sampleData?: { description: string };
  note: string;
  shortcuts: readonly WelcomeShortcut[];
  primaryCtaLabel: string;
}

export const CORVANE_WELCOME: WelcomeContent = {
  eyebrow: "Corvane",
  title: "Welcome to Corvane",
  description:
    "Generate synthetic test data from a database schema: HL7 v2 messages, FHIR bundles, and SQL " +
    "inserts that keep every foreign key intact. No real patient data ever exists.",
  firstRunSteps: [
    "Pick a sample schema.",
    "Let Corvane learn its tables and foreign keys.",
    "Generate a synthetic population from it.",
  ],
  sampleData: {
    description:
      "Adds a guided tour of a 2-table sample schema (patients, encounters). No database needed. " +
      "Clear this to open the wizard with your own schema.",
  },
  note: "Free public beta. AI features are optional and use your own API key.",
  shortcuts: [{ label: "Open command palette", shortcut: "mod+K" }],
  primaryCtaLabel: "Generate a population",
};
