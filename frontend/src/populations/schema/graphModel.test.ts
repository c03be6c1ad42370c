import { describe, expect, it } from "vitest";

import type { Schema, SchemaTable } from "../../shared/population/types.ts";
import { buildSchemaGraph } from "./graphModel.ts";

const table = (name: string): SchemaTable => ({
  name,
  classification: "Unknown",
  confidence: 0.5,
  columns: [],
});

describe("buildSchemaGraph", () => {
  it("lays ten tables out in rows of 3, 3, 3 and 1", () => {
    const schema: Schema = {
      tables: Array.from({ length: 10 }, (_, i) => table(`t${i}`)),
      relationships: [],
    };
    const { nodes } = buildSchemaGraph(schema, "");
    expect(nodes.map((node) => [node.id, node.position.x, node.position.y])).toEqual([
      ["t0", 0, 0],
      ["t1", 320, 0],
      ["t2", 640, 0],
      ["t3", 0, 300],
      ["t4", 320, 300],
      ["t5", 640, 300],
      ["t6", 0, 600],
      ["t7", 320, 600],
      ["t8", 640, 600],
      ["t9", 0, 900],
    ]);
  });

  const schema: Schema = {
    tables: [table("patients"), table("encounters"), table("labs"), table("patient_notes")],
    relationships: [
      { fromTable: "encounters", toTable: "patients", cardinality: "N:1" },
      { fromTable: "patient_notes", toTable: "patients", cardinality: "N:1" },
      { fromTable: "labs", toTable: "encounters", cardinality: "N:1" },
    ],
  };

  it("draws each edge from the referenced table to the one holding the key", () => {
    const { edges } = buildSchemaGraph(schema, "");
    expect(edges.map((edge) => [edge.id, edge.source, edge.target, edge.label])).toEqual([
      ["edge-0", "patients", "encounters", "N:1"],
      ["edge-1", "patients", "patient_notes", "N:1"],
      ["edge-2", "encounters", "labs", "N:1"],
    ]);
    expect(edges[0].markerEnd).toEqual({ type: "arrowclosed", color: "#6b7280" });
  });

  it("keeps the tables matching the search regardless of case, re-laid in their order", () => {
    const { nodes, edges } = buildSchemaGraph(schema, "PAT");
    expect(nodes.map((node) => [node.id, node.position.x])).toEqual([
      ["patients", 0],
      ["patient_notes", 320],
    ]);
    // Edges keep the index of their relationship; those to hidden tables are gone.
    expect(edges.map((edge) => edge.id)).toEqual(["edge-1"]);
  });
});
