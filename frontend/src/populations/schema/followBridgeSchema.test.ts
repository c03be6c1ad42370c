import { beforeEach, describe, expect, it, vi } from "vitest";

import * as api from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { LearnedProfile, Schema } from "../../shared/population/types.ts";
import { followBridgeSchema } from "./followBridgeSchema.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  getSchema: vi.fn(),
  getProfiles: vi.fn(),
}));

const CLINIC: Schema = {
  tables: [
    {
      name: "patients",
      classification: "Patient",
      confidence: 0.9,
      columns: [
        { name: "id", dataType: "int", isPrimaryKey: true, isForeignKey: false, nullable: false },
      ],
    },
  ],
  relationships: [],
  mermaidDiagram: "erDiagram\n    patients",
};

// The same schema as the Bridge sends it again, with its keys in another order.
const CLINIC_AGAIN = JSON.parse(
  '{"mermaidDiagram": "erDiagram\\n    patients", "relationships": [], "tables": [{"columns": ' +
    '[{"nullable": false, "isForeignKey": false, "isPrimaryKey": true, "dataType": "int", ' +
    '"name": "id"}], "confidence": 0.9, "classification": "Patient", "name": "patients"}]}',
) as Schema;

const OTHER: Schema = {
  tables: [{ ...CLINIC.tables[0]!, name: "people" }],
  relationships: [],
};

const profile = (name: string): LearnedProfile => ({
  name,
  tableCount: 1,
  rowCount: 10,
  createdAt: "2026-12-16T10:00:00Z",
});

const NOT_FOUND = { success: false, error: { code: "NOT_FOUND", message: "No schema is loaded" } };
const DOWN = { success: false, error: { code: "NETWORK_ERROR", message: "Cannot reach" } };

const SHOWN = {
  schema: CLINIC,
  connected: true,
  activeSchemaName: "clinic-demo",
  selectedTable: "patients",
};
const NONE = { schema: null, connected: false, activeSchemaName: null, selectedTable: null };

function schemaPart() {
  const { schema, connected, activeSchemaName, selectedTable } = useCorvaneStore.getState();
  return { schema, connected, activeSchemaName, selectedTable };
}

beforeEach(() => {
  vi.mocked(api.getSchema).mockReset();
  vi.mocked(api.getProfiles).mockReset().mockResolvedValue(DOWN);
  useCorvaneStore.setState({ ...SHOWN, profiles: [], selectedProfile: null });
});

describe("followBridgeSchema", () => {
  it.each([
    {
      name: "the same schema keeps its name",
      answer: { success: true, data: CLINIC_AGAIN },
      after: SHOWN,
    },
    {
      name: "another schema replaces it without a name",
      answer: { success: true, data: OTHER },
      after: { ...SHOWN, schema: OTHER, activeSchemaName: null },
    },
    { name: "no schema on the Bridge clears it", answer: NOT_FOUND, after: NONE },
    { name: "a success without data clears it", answer: { success: true }, after: NONE },
    { name: "a failed read changes nothing", answer: DOWN, after: SHOWN },
    {
      name: "another failure changes nothing",
      answer: { success: false, error: { code: "MALFORMED_RESPONSE", message: "HTTP 502" } },
      after: SHOWN,
    },
  ])("$name", async ({ answer, after }) => {
    vi.mocked(api.getSchema).mockResolvedValue(answer as api.BridgeResult<Schema>);
    await followBridgeSchema();
    expect(schemaPart()).toEqual(after);
  });

  it("leaves a schema chosen while the read runs", async () => {
    let answer: (result: api.BridgeResult<Schema>) => void = () => {};
    vi.mocked(api.getSchema).mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const following = followBridgeSchema();
    useCorvaneStore.setState({ schema: OTHER, activeSchemaName: "omop" });
    answer(NOT_FOUND);
    await following;
    expect(schemaPart()).toEqual({ ...SHOWN, schema: OTHER, activeSchemaName: "omop" });
  });

  it.each([
    {
      name: "a chosen profile the Bridge still holds stays chosen",
      answer: { success: true, data: [profile("p-2"), profile("p-1")] },
      after: { profiles: [profile("p-2"), profile("p-1")], selectedProfile: "p-1" },
    },
    {
      name: "a chosen profile the Bridge no longer holds is dropped",
      answer: { success: true, data: [] },
      after: { profiles: [], selectedProfile: null },
    },
    {
      name: "a failed read keeps the profiles",
      answer: DOWN,
      after: { profiles: [profile("p-1")], selectedProfile: "p-1" },
    },
  ])("profiles: $name", async ({ answer, after }) => {
    vi.mocked(api.getSchema).mockResolvedValue({ success: true, data: CLINIC });
    vi.mocked(api.getProfiles).mockResolvedValue(answer as api.BridgeResult<LearnedProfile[]>);
    useCorvaneStore.setState({ profiles: [profile("p-1")], selectedProfile: "p-1" });
    await followBridgeSchema();
    const { profiles, selectedProfile } = useCorvaneStore.getState();
    expect({ profiles, selectedProfile }).toEqual(after);
  });
});
