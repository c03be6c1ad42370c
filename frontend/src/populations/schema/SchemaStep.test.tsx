import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { SAMPLE_LIBRARY, SampleDataProvider } from "../tour/sampleData.tsx";
import * as api from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { LibrarySchema, Schema } from "../../shared/population/types.ts";
import { SchemaStep } from "./SchemaStep.tsx";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  getSchema: vi.fn(),
  listLibrary: vi.fn(),
  useLibrarySchema: vi.fn(),
  connect: vi.fn(),
  uploadDdl: vi.fn(),
}));

const UNREACHABLE = "Cannot reach Bridge API. Is it running on :5102?";
const MALFORMED = { success: false, error: { code: "MALFORMED_RESPONSE", message: "HTTP 502" } };
const NOT_FOUND = { success: false, error: { code: "NOT_FOUND", message: "No schema" } };

const SCHEMA: Schema = {
  tables: [
    {
      name: "patients",
      classification: "Patient",
      confidence: 0.9,
      columns: [
        {
          name: "id",
          dataType: "int",
          isPrimaryKey: true,
          isForeignKey: false,
          nullable: false,
        },
      ],
    },
    {
      name: "encounters",
      classification: "Encounter",
      confidence: 0.5,
      columns: [
        {
          name: "patient_id",
          dataType: "int",
          isPrimaryKey: false,
          isForeignKey: true,
          referencedTable: "patients",
          referencedColumn: "id",
          nullable: true,
        },
      ],
    },
  ],
  relationships: [{ fromTable: "encounters", toTable: "patients", cardinality: "N:1" }],
};

const LIBRARY: LibrarySchema[] = [
  {
    name: "omop",
    displayName: "OMOP CDM",
    description: "Observational data.",
    category: "Research",
    tableCount: 12,
    relationshipCount: 14,
    version: "5.4",
    tags: [],
  },
];

// React Flow and the list box measure themselves with what jsdom lacks.
beforeAll(() => {
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  vi.stubGlobal(
    "DOMMatrixReadOnly",
    class {
      m22 = 1;
    },
  );
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});
afterAll(() => vi.unstubAllGlobals());

beforeEach(() => {
  vi.mocked(api.getSchema).mockReset().mockResolvedValue(NOT_FOUND);
  vi.mocked(api.listLibrary).mockReset().mockResolvedValue({ success: true, data: LIBRARY });
  vi.mocked(api.useLibrarySchema).mockReset();
  vi.mocked(api.connect).mockReset();
  vi.mocked(api.uploadDdl).mockReset();
  useCorvaneStore.setState({
    schema: null,
    connected: false,
    activeSchemaName: "earlier",
    selectedTable: null,
    connectionString: "",
    provider: "postgres",
  });
});

function renderStep(wrap: (step: ReactNode) => ReactNode = (step) => step) {
  const onContinue = vi.fn();
  render(wrap(<SchemaStep onContinue={onContinue} />));
  return { onContinue, user: userEvent.setup() };
}

const typeDdl = (ddl: string) =>
  fireEvent.change(screen.getByTestId("ddl-input"), { target: { value: ddl } });

const alertText = () => screen.queryByRole("alert")?.textContent ?? null;

describe("SchemaStep, first show", () => {
  it("picks up the Bridge's current schema and lists the library", async () => {
    vi.mocked(api.getSchema).mockResolvedValue({ success: true, data: SCHEMA });
    const { onContinue, user } = renderStep();
    expect(await screen.findByText("Schema Preview — 2 tables detected")).toBeInTheDocument();
    expect(useCorvaneStore.getState().connected).toBe(true);
    const card = screen.getByTestId("library-card-omop");
    expect(card).toHaveTextContent("12 tables");
    expect(card).toHaveTextContent("14 FKs");
    await user.click(screen.getByRole("button", { name: "Continue →" }));
    expect(onContinue).toHaveBeenCalledOnce();
  });

  it("shows the empty texts, and no error, when both requests fail", async () => {
    vi.mocked(api.listLibrary).mockResolvedValue(MALFORMED);
    renderStep();
    expect(
      await screen.findByText(
        "No bundled schemas available. Check that the Bridge is running on :5102.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByText("No schema connected yet")).toBeInTheDocument();
    expect(alertText()).toBeNull();
  });

  it("lists the tour's sample library, not loading, while the sample data is active", () => {
    vi.mocked(api.listLibrary).mockReturnValue(new Promise(() => {}));
    renderStep((step) => (
      <SampleDataProvider active data={{ library: SAMPLE_LIBRARY }}>
        {step}
      </SampleDataProvider>
    ));
    expect(screen.getByTestId(`library-card-${SAMPLE_LIBRARY[0].name}`)).toBeInTheDocument();
    expect(screen.queryByText("Loading schemas…")).toBeNull();
  });
});

describe("SchemaStep, modes", () => {
  const UPLOAD_TEXT =
    "Paste or drop a SQL CREATE TABLE script — Corvane parses it into a schema and generates " +
    "FK-safe data that matches it. PostgreSQL and SQL Server.";
  it.each([
    [
      "Sample Schema",
      "Pick a pre-built schema to generate FK-safe data that matches it — no database or setup " +
        "required.",
    ],
    [
      "Connect Database",
      "Kept in memory for this session and sent only to the local Aldrem Bridge — Corvane does " +
        "not write it to disk.",
    ],
    ["Upload DDL", UPLOAD_TEXT],
  ])("%s shows its text, the chosen mode pressed", async (mode, text) => {
    const { user } = renderStep();
    await user.click(screen.getByRole("button", { name: mode }));
    expect(screen.getByRole("button", { name: mode })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getAllByText((_, element) => element?.textContent === text)).not.toHaveLength(0);
  });

  it("gives the DDL field its four-line example and a file chooser for scripts", async () => {
    const { user } = renderStep();
    await user.click(screen.getByRole("button", { name: "Upload DDL" }));
    expect(screen.getByTestId("ddl-input")).toHaveAttribute(
      "placeholder",
      "CREATE TABLE patients (\n  id SERIAL PRIMARY KEY,\n  first_name VARCHAR(100) NOT NULL\n);",
    );
    expect(screen.getByTestId("ddl-file")).toHaveAttribute("accept", ".sql,.ddl,.txt");
  });
});

describe("SchemaStep, library schemas", () => {
  it("loads the picked schema into the store", async () => {
    vi.mocked(api.useLibrarySchema).mockResolvedValue({ success: true, data: SCHEMA });
    const { user } = renderStep();
    await user.click(await screen.findByTestId("library-card-omop"));
    expect(api.useLibrarySchema).toHaveBeenCalledWith("omop");
    expect(useCorvaneStore.getState()).toMatchObject({
      schema: SCHEMA,
      connected: true,
      activeSchemaName: "omop",
    });
  });

  it.each([
    ["the Bridge's message", NOT_FOUND, "No schema"],
    ["the fallback without a message", { success: false }, "Failed to load schema"],
    ["the fallback without data", { success: true }, "Failed to load schema"],
    ["the unreachable text for a non-JSON answer", MALFORMED, UNREACHABLE],
  ])("shows %s and leaves the store alone", async (_case, answer, text) => {
    vi.mocked(api.useLibrarySchema).mockResolvedValue(answer);
    const { user } = renderStep();
    const card = await screen.findByTestId("library-card-omop");
    await user.click(card);
    expect(alertText()).toBe(text);
    expect(card).toBeEnabled();
    expect(useCorvaneStore.getState()).toMatchObject({ schema: null, activeSchemaName: "earlier" });
  });
});

describe("SchemaStep, live connection", () => {
  it.each([
    ["", false],
    ["   ", false],
    ["  Host=x;Database=y", true],
  ])("with %j the Connect button is enabled: %s", async (typed, enabled) => {
    const { user } = renderStep();
    await user.click(screen.getByRole("button", { name: "Connect Database" }));
    fireEvent.change(screen.getByLabelText("Connection String"), { target: { value: typed } });
    const button = screen.getByRole("button", { name: "Connect" });
    if (enabled) expect(button).toBeEnabled();
    else expect(button).toBeDisabled();
  });

  it("sends the string as typed and keeps it with the provider in the store", async () => {
    vi.mocked(api.connect).mockResolvedValue({ success: true, data: SCHEMA });
    const { user } = renderStep();
    await user.click(screen.getByRole("button", { name: "Connect Database" }));
    fireEvent.change(screen.getByLabelText("Connection String"), {
      target: { value: "  Host=x;Database=y" },
    });
    await user.click(screen.getByRole("button", { name: "Connect" }));
    expect(api.connect).toHaveBeenCalledWith({
      provider: "postgres",
      connectionString: "  Host=x;Database=y",
    });
    expect(useCorvaneStore.getState()).toMatchObject({
      schema: SCHEMA,
      connected: true,
      connectionString: "  Host=x;Database=y",
      provider: "postgres",
      activeSchemaName: null,
    });
  });

  it.each([
    [{ success: false }, "Connection failed"],
    [MALFORMED, UNREACHABLE],
  ])("shows the failure of %j", async (answer, text) => {
    vi.mocked(api.connect).mockResolvedValue(answer);
    const { user } = renderStep();
    await user.click(screen.getByRole("button", { name: "Connect Database" }));
    fireEvent.change(screen.getByLabelText("Connection String"), { target: { value: "Host=x" } });
    await user.click(screen.getByRole("button", { name: "Connect" }));
    expect(alertText()).toBe(text);
    expect(useCorvaneStore.getState().connectionString).toBe("");
  });
});

describe("SchemaStep, DDL upload", () => {
  async function openUpload() {
    const step = renderStep();
    await step.user.click(screen.getByRole("button", { name: "Upload DDL" }));
    return step;
  }

  it("sends the chosen provider", async () => {
    vi.mocked(api.uploadDdl).mockResolvedValue({ success: true, data: { schema: SCHEMA } });
    const { user } = await openUpload();
    await user.click(screen.getByRole("combobox", { name: "Provider" }));
    await user.click(screen.getByRole("option", { name: "SQL Server" }));
    typeDdl("CREATE TABLE a (id int);");
    await user.click(screen.getByRole("button", { name: "Ingest schema" }));
    expect(api.uploadDdl).toHaveBeenCalledWith("CREATE TABLE a (id int);", "sqlserver");
    expect(useCorvaneStore.getState()).toMatchObject({ schema: SCHEMA, activeSchemaName: null });
  });

  it.each([
    [
      "lists each warning",
      ["Skipped index idx_a", "Unknown type money"],
      ["⚠ Skipped index idx_a", "⚠ Unknown type money"],
    ],
    ["lists none without warnings", undefined, []],
  ])("%s", async (_case, warnings, lines) => {
    vi.mocked(api.uploadDdl).mockResolvedValue({
      success: true,
      data: { schema: SCHEMA, warnings },
    });
    const { user } = await openUpload();
    typeDdl("CREATE TABLE a (id int);");
    await user.click(screen.getByRole("button", { name: "Ingest schema" }));
    expect(screen.queryAllByText(/^⚠ /).map((line) => line.textContent)).toEqual(lines);
  });

  it("keeps Ingest disabled for blank text and reports a failed parse", async () => {
    vi.mocked(api.uploadDdl).mockResolvedValue({ success: false });
    const { user } = await openUpload();
    const ddl = screen.getByTestId("ddl-input");
    fireEvent.change(ddl, { target: { value: " \n " } });
    expect(screen.getByRole("button", { name: "Ingest schema" })).toBeDisabled();
    fireEvent.change(ddl, { target: { value: "CREATE" } });
    await user.click(screen.getByRole("button", { name: "Ingest schema" }));
    expect(alertText()).toBe("Failed to parse DDL");
  });

  it("shows the Bridge's refusal of a broken script and offers no Continue", async () => {
    const refusal =
      'Could not read the DDL: Line 3, column 3: unexpected "name" in column "id" of table ' +
      '"t"; a comma may be missing before it';
    vi.mocked(api.uploadDdl).mockResolvedValue({
      success: false,
      error: { code: "DDL_PARSE_ERROR", message: refusal },
    });
    const { user } = await openUpload();
    typeDdl("CREATE TABLE t (\n  id int\n  name text\n);");
    await user.click(screen.getByRole("button", { name: "Ingest schema" }));
    await waitFor(() => expect(alertText()).toBe(refusal));
    expect(useCorvaneStore.getState().schema).toBeNull();
    expect(screen.queryByRole("button", { name: "Continue →" })).toBeNull();
    expect(screen.getByText("No schema connected yet")).toBeInTheDocument();
  });

  it("replaces the text with a chosen or dropped file's text", async () => {
    await openUpload();
    const ddl = screen.getByTestId("ddl-input");
    fireEvent.change(screen.getByTestId("ddl-file"), {
      target: { files: [new File(["CREATE TABLE chosen (id int);"], "a.sql")] },
    });
    await waitFor(() => expect(ddl).toHaveValue("CREATE TABLE chosen (id int);"));

    const files = [new File(["CREATE TABLE dropped (id int);"], "b.sql"), new File(["x"], "c")];
    const notPrevented = fireEvent.drop(ddl, { dataTransfer: { files, types: ["Files"] } });
    expect(notPrevented).toBe(false);
    await waitFor(() => expect(ddl).toHaveValue("CREATE TABLE dropped (id int);"));
  });
});

describe("SchemaStep, graph", () => {
  it.each([
    ["without", undefined, false],
    ["with", "erDiagram", true],
  ])("%s a Mermaid diagram, the graph offers its export: %s", async (_, mermaidDiagram, shown) => {
    useCorvaneStore.setState({ schema: { ...SCHEMA, mermaidDiagram } });
    renderStep();
    await screen.findByTestId("schema-graph");
    expect(screen.getByPlaceholderText("Search tables...")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Export Mermaid" }) !== null).toBe(shown);
  });

  it("copies the diagram, and shows a short error when the clipboard refuses it", async () => {
    useCorvaneStore.setState({ schema: { ...SCHEMA, mermaidDiagram: "erDiagram" } });
    const { user } = renderStep();
    const writeText = vi
      .spyOn(navigator.clipboard, "writeText")
      .mockRejectedValue(new Error("denied"));
    await user.click(await screen.findByRole("button", { name: "Export Mermaid" }));
    expect(writeText).toHaveBeenCalledWith("erDiagram");
    expect(await screen.findByRole("alert")).toHaveTextContent("Could not copy the diagram.");
  });

  it("selects a table by its node and shows its details until closed", async () => {
    useCorvaneStore.setState({ schema: SCHEMA });
    const { user } = renderStep();
    const graph = await screen.findByTestId("schema-graph");
    const node = graph.querySelector('.react-flow__node[data-id="encounters"]');
    expect(node).not.toBeNull();
    fireEvent.click(node as Element);
    expect(useCorvaneStore.getState().selectedTable).toBe("encounters");

    const details = screen.getByRole("complementary", { name: "Table encounters" });
    expect(within(details).getByText("int (nullable)")).toBeInTheDocument();
    expect(within(details).getByText("→ patients.id")).toBeInTheDocument();
    expect(within(details).getByText("50%")).toBeInTheDocument();

    await user.click(within(details).getByRole("button", { name: "Close table details" }));
    expect(useCorvaneStore.getState().selectedTable).toBeNull();
    expect(screen.queryByRole("complementary")).toBeNull();
  });
});
