import { MarkerType, type Edge, type Node } from "@xyflow/react";

import type { Schema, SchemaTable } from "../../shared/population/types.ts";

export type TableNodeData = { table: SchemaTable };
export type TableFlowNode = Node<TableNodeData, "table">;

export const GRID_COLUMNS = 3;
export const COLUMN_SPACING = 320;
export const ROW_SPACING = 300;
export const EDGE_COLOR = "#6b7280";

export interface SchemaGraphModel {
  nodes: TableFlowNode[];
  edges: Edge[];
}

/** The tables whose name contains the search text, ignoring case; all of them for "". */
export function visibleTables(schema: Schema, search: string): SchemaTable[] {
  const needle = search.toLowerCase();
  return (schema.tables ?? []).filter((table) => table.name.toLowerCase().includes(needle));
}

/**
 * One node per visible table on a grid of three columns, and one edge per relationship from the
 * referenced table to the table holding the foreign key; edges with a hidden end are left out.
 */
export function buildSchemaGraph(schema: Schema, search: string): SchemaGraphModel {
  const tables = visibleTables(schema, search);
  const nodes: TableFlowNode[] = tables.map((table, index) => ({
    id: table.name,
    type: "table",
    position: {
      x: (index % GRID_COLUMNS) * COLUMN_SPACING,
      y: ROW_SPACING * Math.floor(index / GRID_COLUMNS),
    },
    data: { table },
  }));
  const shown = new Set(tables.map((table) => table.name));
  const edges: Edge[] = [];
  (schema.relationships ?? []).forEach((relationship, index) => {
    if (!shown.has(relationship.toTable) || !shown.has(relationship.fromTable)) return;
    edges.push({
      id: `edge-${index}`,
      source: relationship.toTable,
      target: relationship.fromTable,
      label: relationship.cardinality,
      markerEnd: { type: MarkerType.ArrowClosed, color: EDGE_COLOR },
      style: { stroke: EDGE_COLOR },
      labelStyle: { fill: EDGE_COLOR, fontSize: 11 },
    });
  });
  return { nodes, edges };
}
