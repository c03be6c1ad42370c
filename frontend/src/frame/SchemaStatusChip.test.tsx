import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BridgeResult } from "../populations/api.ts";
import { useCorvaneStore } from "../populations/store.ts";
import type { LibrarySchema, Schema } from "../populations/types.ts";

const api = vi.hoisted(() => ({
  listLibrary: vi.fn<() => Promise<BridgeResult<LibrarySchema[]>>>(),
  useLibrarySchema: vi.fn<(name: string) => Promise<BridgeResult<Schema>>>(),
}));
vi.mock("../populations/api.ts", () => api);

import { SchemaStatusChip } from "./SchemaStatusChip.tsx";

function library(name: string, displayName: string): LibrarySchema {
  return {
    name,
    displayName,
    description: "",
    category: "Demo",
    tableCount: 2,
    relationshipCount: 1,
    version: "1.0.0",
    tags: [],
  };
}

const LIBRARY = [library("clinic-demo", "Outpatient clinic"), library("omop", "OMOP CDM")];
const SCHEMA: Schema = { tables: [], relationships: [] };
const NETWORK_FAILURE = { success: false, error: { code: "NETWORK_ERROR", message: "down" } };

beforeAll(() => {
  // The chip's tooltip measures itself.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

beforeEach(() => {
  api.listLibrary.mockReset();
  api.useLibrarySchema.mockReset();
  useCorvaneStore.setState({ schema: null, connected: false, activeSchemaName: null });
});

describe("SchemaStatusChip", () => {
  it.each([
    ["a failed listing", NETWORK_FAILURE],
    ["a success without data", { success: true }],
  ])("%s leaves the chip without options", async (_name, answer) => {
    api.listLibrary.mockResolvedValue(answer);
    render(<SchemaStatusChip />);
    await waitFor(() => expect(api.listLibrary).toHaveBeenCalledTimes(1));
    expect(screen.getByText("No schema")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Switch schema" })).toBeNull();
  });

  it("lists the library once and shows the active schema's label", async () => {
    api.listLibrary.mockResolvedValue({ success: true, data: LIBRARY });
    useCorvaneStore.setState({ activeSchemaName: "omop" });
    const view = render(<SchemaStatusChip />);
    const chip = await screen.findByRole("button", { name: "Switch schema" });
    expect(chip).toHaveTextContent("SchemaOMOP CDM");
    await userEvent.click(chip);
    expect(screen.getAllByRole("menuitemradio").map((item) => item.textContent)).toEqual([
      "Outpatient clinic",
      "OMOP CDM",
    ]);
    view.rerender(<SchemaStatusChip />);
    expect(api.listLibrary).toHaveBeenCalledTimes(1);
  });

  it.each([
    {
      name: "a successful answer updates the store",
      answer: { success: true, data: SCHEMA },
      after: { schema: SCHEMA, connected: true, activeSchemaName: "clinic-demo" },
    },
    {
      name: "a failure changes nothing",
      answer: NETWORK_FAILURE,
      after: { schema: null, connected: false, activeSchemaName: "omop" },
    },
    {
      name: "a success without data changes nothing",
      answer: { success: true },
      after: { schema: null, connected: false, activeSchemaName: "omop" },
    },
  ])("choosing: $name", async ({ answer, after }) => {
    api.listLibrary.mockResolvedValue({ success: true, data: LIBRARY });
    api.useLibrarySchema.mockResolvedValue(answer);
    useCorvaneStore.setState({ activeSchemaName: "omop" });
    render(<SchemaStatusChip />);
    await userEvent.click(await screen.findByRole("button", { name: "Switch schema" }));
    await userEvent.click(screen.getByTestId("schema-status-menu-item-clinic-demo"));
    await waitFor(() => expect(api.useLibrarySchema).toHaveBeenCalledWith("clinic-demo"));
    await waitFor(() => {
      const { schema, connected, activeSchemaName } = useCorvaneStore.getState();
      expect({ schema, connected, activeSchemaName }).toEqual(after);
    });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
