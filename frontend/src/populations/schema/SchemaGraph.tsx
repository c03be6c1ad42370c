import {
  Background,
  Controls,
  ReactFlow,
  useNodesState,
  type NodeMouseHandler,
  type NodeTypes,
} from "@xyflow/react";
import "./flowLayers.css";
import "@xyflow/react/dist/style.css";
import { useEffect, useMemo, useRef, useState, type CSSProperties } from "react";

import { cn } from "../../kit/index.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { Schema } from "../../shared/population/types.ts";
import { GraphToolbar } from "./GraphToolbar.tsx";
import { buildSchemaGraph, type TableFlowNode } from "./graphModel.ts";
import { TableDetails } from "./TableDetails.tsx";

// The corner link would lead the window's page away to a web site.
const HIDE_ATTRIBUTION = { hideAttribution: true };
import { FIT_VIEW_OPTIONS } from "./fitView.ts";
import { TableNode } from "./TableNode.tsx";
import { ViewFitter } from "./ViewFitter.tsx";

const NODE_TYPES: NodeTypes = { table: TableNode };

// React Flow's own colours, taken from the kit's dark surfaces.
const FLOW_THEME = {
  "--xy-background-color": "rgb(var(--surface-canvas))",
  "--xy-background-pattern-dots-color": "rgb(var(--border-strong))",
  "--xy-edge-label-background-color": "rgb(var(--surface-panel))",
  "--xy-controls-button-background-color": "rgb(var(--surface-raised))",
  "--xy-controls-button-background-color-hover": "rgb(var(--surface-overlay))",
  "--xy-controls-button-color": "rgb(var(--text-secondary))",
  "--xy-controls-button-color-hover": "rgb(var(--text-primary))",
  "--xy-controls-button-border-color": "rgb(var(--border-default))",
  "--xy-attribution-background-color": "rgb(var(--surface-panel) / 0.6)",
} as CSSProperties;

/** The schema's tables and foreign keys as a graph, with the selected table's details beside it. */
export function SchemaGraph({ schema }: { schema: Schema }) {
  const [search, setSearch] = useState("");
  const selectedTable = useCorvaneStore((s) => s.selectedTable);
  const setSelectedTable = useCorvaneStore((s) => s.setSelectedTable);

  const model = useMemo(() => buildSchemaGraph(schema, search), [schema, search]);
  const [nodes, setNodes, onNodesChange] = useNodesState<TableFlowNode>(model.nodes);
  useEffect(() => setNodes(model.nodes), [model.nodes, setNodes]);

  const onNodeClick: NodeMouseHandler<TableFlowNode> = (_event, node) => setSelectedTable(node.id);
  const selected = (schema.tables ?? []).find((table) => table.name === selectedTable);
  const box = useRef<HTMLDivElement>(null);

  return (
    <div className="flex min-h-[420px] flex-1 gap-3">
      <div
        data-testid="schema-graph"
        className={cn(
          "relative min-h-[420px] min-w-0 flex-1 overflow-hidden rounded-surface border",
          "border-border-subtle",
        )}
      >
        {/* React Flow fills its parent, so the parent gets a definite size. */}
        <div ref={box} className="absolute inset-0">
          <ReactFlow<TableFlowNode>
            nodes={nodes}
            edges={model.edges}
            onNodesChange={onNodesChange}
            onNodeClick={onNodeClick}
            nodeTypes={NODE_TYPES}
            nodesConnectable={false}
            deleteKeyCode={null}
            fitView
            fitViewOptions={FIT_VIEW_OPTIONS}
            minZoom={0.2}
            maxZoom={2}
            forceColorMode="dark"
            proOptions={HIDE_ATTRIBUTION}
            style={FLOW_THEME}
          >
            <Background />
            <Controls fitViewOptions={FIT_VIEW_OPTIONS} />
            <ViewFitter schema={schema} search={search} box={box} />
            <GraphToolbar
              search={search}
              onSearchChange={setSearch}
              mermaidDiagram={schema.mermaidDiagram}
            />
          </ReactFlow>
        </div>
      </div>
      {selected && <TableDetails table={selected} onClose={() => setSelectedTable(null)} />}
    </div>
  );
}
