import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { BridgeResult } from "../populations/api.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { LearnedProfile, LibrarySchema, Schema } from "../shared/population/types.ts";

const api = vi.hoisted(() => ({
  listLibrary: vi.fn<() => Promise<BridgeResult<LibrarySchema[]>>>(),
  useLibrarySchema: vi.fn<(name: string) => Promise<BridgeResult<Schema>>>(),
  getSchema: vi.fn<() => Promise<BridgeResult<Schema>>>(),
  getProfiles: vi.fn<() => Promise<BridgeResult<LearnedProfile[]>>>(),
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
  api.getSchema.mockReset();
  api.getProfiles.mockReset().mockResolvedValue({ success: true, data: [] });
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

describe("SchemaStatusChip when the Bridge comes back", () => {
  const CLINIC: Schema = {
    tables: [{ name: "patients", classification: "Patient", confidence: 1, columns: [] }],
    relationships: [],
  };
  const NOT_FOUND = { success: false, error: { code: "NOT_FOUND", message: "No schema" } };

  function showClinic() {
    api.listLibrary.mockResolvedValue({ success: true, data: LIBRARY });
    useCorvaneStore.setState({ schema: CLINIC, connected: true, activeSchemaName: "clinic-demo" });
  }

  it("reads the Bridge again only after it was offline", async () => {
    showClinic();
    api.getSchema.mockResolvedValue({ success: true, data: CLINIC });
    const view = render(<SchemaStatusChip bridgeStatus="connecting" />);
    view.rerender(<SchemaStatusChip bridgeStatus="online" />);
    view.rerender(<SchemaStatusChip bridgeStatus="connecting" />);
    view.rerender(<SchemaStatusChip bridgeStatus="online" />);
    await waitFor(() => expect(api.listLibrary).toHaveBeenCalledTimes(1));
    expect(api.getSchema).not.toHaveBeenCalled();

    // Killed, then Retry: offline, connecting while the host starts it again, online.
    for (const status of ["offline", "connecting", "online"]) {
      view.rerender(<SchemaStatusChip bridgeStatus={status} />);
    }
    await waitFor(() => expect(api.getSchema).toHaveBeenCalledTimes(1));
    expect(api.getProfiles).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(api.listLibrary).toHaveBeenCalledTimes(2));
    view.rerender(<SchemaStatusChip bridgeStatus="online" />);
    expect(api.getSchema).toHaveBeenCalledTimes(1);
  });

  it.each([
    {
      name: "still holds the schema, the chip keeps its name",
      answer: { success: true, data: CLINIC },
      label: "SchemaOutpatient clinic",
      schema: CLINIC,
    },
    {
      name: "holds none, the chip shows no schema",
      answer: NOT_FOUND,
      label: "SchemaNo schema",
      schema: null,
    },
  ])("when the Bridge $name", async ({ answer, label, schema }) => {
    showClinic();
    api.getSchema.mockResolvedValue(answer);
    const view = render(<SchemaStatusChip bridgeStatus="online" />);
    expect(await screen.findByRole("button", { name: "Switch schema" })).toHaveTextContent(
      "SchemaOutpatient clinic",
    );
    view.rerender(<SchemaStatusChip bridgeStatus="offline" />);
    view.rerender(<SchemaStatusChip bridgeStatus="online" />);
    await waitFor(() => expect(api.getSchema).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(useCorvaneStore.getState().schema).toEqual(schema));
    expect(screen.getByRole("button", { name: "Switch schema" })).toHaveTextContent(label);
  });
});
