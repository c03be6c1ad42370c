import { useState } from "react";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { DataTable, type DataTableColumn, type DataTableProps } from "./DataTable";

type Person = { id: string; name: string; age: number | null };

const people = (n: number): Person[] =>
  Array.from({ length: n }, (_, i) => ({ id: `p${i + 1}`, name: `Person ${i + 1}`, age: i }));

const columns: DataTableColumn<Person>[] = [
  { key: "name", header: "Name", sortable: true },
  { key: "age", header: "Age", sortable: true, numeric: true },
];

beforeAll(() => {
  // jsdom has no layout, so no scrolling either.
  Element.prototype.scrollIntoView = vi.fn();
});

const bodyRows = () => [
  ...document.querySelectorAll<HTMLTableRowElement>("tbody > tr[data-row-id]"),
];
const firstCells = () => bodyRows().map((r) => r.querySelectorAll("td")[0]?.textContent);

describe("DataTable footer and paging", () => {
  it.each([
    { rows: 25, pageSize: undefined, footer: null },
    { rows: 26, pageSize: undefined, footer: "Page 1 of 2" },
    { rows: 10, pageSize: 10, footer: null },
    { rows: 31, pageSize: 10, footer: "Page 1 of 4" },
  ])("$rows rows with page size $pageSize → $footer", ({ rows, pageSize, footer }) => {
    render(<DataTable data={people(rows)} columns={columns} pageSize={pageSize} />);
    if (footer === null) expect(screen.queryByText(/^Page/)).toBeNull();
    else expect(screen.getByText(footer)).toBeInTheDocument();
  });

  it("pages forward and back, disabling the chevrons at either end", async () => {
    const user = userEvent.setup();
    render(<DataTable data={people(26)} columns={columns} rowNumbers />);
    const previous = screen.getByRole("button", { name: "Previous page" });
    const next = screen.getByRole("button", { name: "Next page" });
    expect(previous).toBeDisabled();
    expect(bodyRows()).toHaveLength(25);
    await user.click(next);
    expect(screen.getByText("Page 2 of 2")).toBeInTheDocument();
    expect(next).toBeDisabled();
    // Row numbers count from 1 on every page.
    expect(firstCells()).toEqual(["1"]);
    expect(bodyRows()[0]).toHaveTextContent("Person 26");
    await user.click(previous);
    expect(screen.getByText("Page 1 of 2")).toBeInTheDocument();
  });

  it("follows a changed pageSize prop", () => {
    const { rerender } = render(<DataTable data={people(26)} columns={columns} />);
    rerender(<DataTable data={people(26)} columns={columns} pageSize={10} />);
    expect(screen.getByText("Page 1 of 3")).toBeInTheDocument();
    expect(bodyRows()).toHaveLength(10);
  });

  it("counts the footer rule before filtering", async () => {
    const user = userEvent.setup();
    render(<DataTable data={people(26)} columns={columns} filterable />);
    await user.type(screen.getByPlaceholderText("Search..."), "Person 26");
    expect(bodyRows()).toHaveLength(1);
    expect(screen.getByText("Page 1 of 1")).toBeInTheDocument();
  });
});

describe("DataTable sorting, filtering and manual mode", () => {
  const data: Person[] = [
    { id: "a", name: "Carol", age: 30 },
    { id: "b", name: "alice", age: 5 },
    { id: "c", name: "Bob", age: 12 },
  ];

  it("sorts one column at a time and reports aria-sort", async () => {
    const user = userEvent.setup();
    render(<DataTable data={data} columns={columns} />);
    const nameHeader = screen.getByRole("columnheader", { name: /Name/ });
    const ageHeader = screen.getByRole("columnheader", { name: /Age/ });
    expect(nameHeader).toHaveAttribute("aria-sort", "none");

    await user.click(within(nameHeader).getByRole("button"));
    expect(nameHeader).toHaveAttribute("aria-sort", "ascending");
    expect(firstCells()).toEqual(["alice", "Bob", "Carol"]);

    await user.click(within(ageHeader).getByRole("button"));
    expect(nameHeader).toHaveAttribute("aria-sort", "none");
    expect(ageHeader).not.toHaveAttribute("aria-sort", "none");
    const ages = bodyRows().map((r) => Number(r.querySelectorAll("td")[1].textContent));
    expect(ages).toEqual(
      ageHeader.getAttribute("aria-sort") === "ascending" ? [5, 12, 30] : [30, 12, 5],
    );
  });

  it("gives non-sortable headers no button and no aria-sort", () => {
    render(<DataTable data={data} columns={[{ key: "name", header: "Name" }]} />);
    const header = screen.getByRole("columnheader", { name: "Name" });
    expect(header).not.toHaveAttribute("aria-sort");
    expect(within(header).queryByRole("button")).toBeNull();
  });

  it("filters with the search field", async () => {
    const user = userEvent.setup();
    render(<DataTable data={data} columns={columns} filterable />);
    await user.type(screen.getByPlaceholderText("Search..."), "bo");
    expect(firstCells()).toEqual(["Bob"]);
    await user.clear(screen.getByPlaceholderText("Search..."));
    await user.type(screen.getByPlaceholderText("Search..."), "zzz");
    expect(screen.getByText("No data")).toBeInTheDocument();
  });

  it("shows rows as received in manual mode", async () => {
    const user = userEvent.setup();
    const many = people(30).reverse();
    render(<DataTable data={many} columns={columns} manualDataMode filterable />);
    const nameHeader = screen.getByRole("columnheader", { name: /Name/ });
    await user.click(within(nameHeader).getByRole("button"));
    await user.type(screen.getByPlaceholderText("Search..."), "Person 1");
    expect(bodyRows()).toHaveLength(30);
    expect(firstCells().slice(0, 2)).toEqual(["Person 30", "Person 29"]);
  });
});

describe("DataTable cells and columns", () => {
  it("renders values, the em dash for absent values and cell renderers", () => {
    const cell = vi.fn((value: unknown, row: Person) => `${row.id}:${String(value)}`);
    render(
      <DataTable
        data={[{ id: "x", name: "Xan", age: null }]}
        columns={[
          { key: "name", header: "Name", cell },
          { key: "age", header: "Age" },
        ]}
      />,
    );
    expect(cell).toHaveBeenCalledWith("Xan", { id: "x", name: "Xan", age: null });
    expect(screen.getByText("x:Xan")).toBeInTheDocument();
    expect(screen.getByText("—")).toHaveClass("italic");
  });

  it("lets meta.numeric win over numeric and aligns numeric columns right", () => {
    render(
      <DataTable
        data={[{ id: "x", name: "Xan", age: 3 }]}
        columns={[
          { key: "name", header: "Name", numeric: true, meta: { numeric: false } },
          { key: "age", header: "Age", numeric: false, meta: { numeric: true } },
          { key: "id", header: "Id", numeric: true, align: "center" },
        ]}
      />,
    );
    const [name, age, id] = bodyRows()[0].querySelectorAll("td");
    expect(name).toHaveClass("text-left");
    expect(age).toHaveClass("text-right", "tabular-nums");
    expect(id).toHaveClass("text-center", "tabular-nums");
  });

  it.each([
    { order: undefined, ranks: ["2", "1", "0"], protectedKey: "name" },
    { order: ["name", "id", "age"], ranks: ["0", "2", "1"], protectedKey: "age" },
  ])("ranks truncation by $order", ({ order, ranks, protectedKey }) => {
    render(
      <DataTable
        data={[{ id: "x", name: "Xan", age: 3 }]}
        columns={[
          { key: "name", header: "Name" },
          { key: "age", header: "Age" },
          { key: "id", header: "Id" },
        ]}
        truncationOrder={order}
      />,
    );
    const cells = [...bodyRows()[0].querySelectorAll("td")];
    const headers = screen.getAllByRole("columnheader");
    expect(cells.map((c) => c.getAttribute("data-truncate-rank"))).toEqual(ranks);
    expect(headers.map((c) => c.getAttribute("data-truncate-rank"))).toEqual(ranks);
    const index = ["name", "age", "id"].indexOf(protectedKey);
    cells.forEach((c, i) => expect(c.classList.contains("text-ellipsis")).toBe(i !== index));
  });

  it("resizes a column live from its drag handle", () => {
    render(<DataTable data={people(2)} columns={columns} resizable />);
    const header = screen.getByRole("columnheader", { name: /Name/ });
    expect(header.style.width).toBe("150px");
    const handle = header.querySelector("div[aria-hidden]") as HTMLElement;
    fireEvent.mouseDown(handle, { clientX: 100 });
    fireEvent.mouseMove(document, { clientX: 160 });
    expect(header.style.width).toBe("210px");
    fireEvent.mouseUp(document, { clientX: 160 });
    expect(header.style.width).toBe("210px");
  });

  it("shows emptyContent, or emptyMessage, on an empty page", () => {
    const { rerender } = render(<DataTable data={[]} columns={columns} emptyMessage="Nothing" />);
    expect(screen.getByText("Nothing")).toBeInTheDocument();
    rerender(<DataTable data={[]} columns={columns} emptyContent={<b>Custom</b>} />);
    expect(screen.getByText("Custom")).toBeInTheDocument();
    expect(screen.queryByText("No data")).toBeNull();
  });
});

type Calls = {
  focus: string[];
  expand: (string | null)[];
  select: string[];
  open: string[];
};

function Harness(props: Partial<DataTableProps<Person>> & { calls: Calls; rows?: number }) {
  const { calls, rows = 5, ...rest } = props;
  const [focused, setFocused] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<string | null>(null);
  return (
    <DataTable
      data={people(rows)}
      pageSize={3}
      getRowId={(row) => row.id}
      columns={[
        { key: "name", header: "Name" },
        {
          key: "id",
          header: "Pick",
          cell: (_, row) => <input type="checkbox" aria-label={row.id} />,
        },
      ]}
      focusedRowId={focused}
      onFocusedRowChange={(id) => {
        calls.focus.push(id);
        setFocused(id);
      }}
      expandedRowId={expanded}
      onExpandedRowChange={(id) => {
        calls.expand.push(id);
        setExpanded(id);
      }}
      renderExpandedRow={(row) => <div>Details of {row.name}</div>}
      onRowSelect={(row) => calls.select.push(row.id)}
      {...rest}
    />
  );
}

const newCalls = (): Calls => ({ focus: [], expand: [], select: [], open: [] });
const rowButton = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });

describe("DataTable interactive rows", () => {
  it("clicking activates: focus, select and expansion toggle", async () => {
    const user = userEvent.setup();
    const calls = newCalls();
    render(<Harness calls={calls} />);
    await user.click(rowButton("Person 2"));
    expect(calls).toMatchObject({ focus: ["p2"], select: ["p2"], expand: ["p2"] });
    expect(rowButton("Person 2")).toHaveAttribute("aria-selected", "true");
    expect(rowButton("Person 2")).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText("Details of Person 2")).toBeInTheDocument();
    await user.click(rowButton("Person 2"));
    expect(calls.expand).toEqual(["p2", null]);
    expect(screen.queryByText("Details of Person 2")).toBeNull();
  });

  it("arrow keys move focus within the page, clamped, and carry the expansion", async () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame"] });
    try {
      const calls = newCalls();
      render(<Harness calls={calls} />);
      // No focused row: arrow up starts from the row the key was pressed on.
      fireEvent.keyDown(rowButton("Person 2"), { key: "ArrowUp" });
      expect(calls.focus).toEqual(["p1"]);
      act(() => vi.advanceTimersToNextFrame());
      expect(document.activeElement).toBe(rowButton("Person 1"));
      expect(Element.prototype.scrollIntoView).toHaveBeenCalledWith({
        block: "nearest",
        inline: "nearest",
      });

      fireEvent.keyDown(rowButton("Person 1"), { key: " " });
      expect(calls.expand).toEqual(["p1"]);
      fireEvent.keyDown(rowButton("Person 1"), { key: "ArrowDown" });
      expect(calls.focus.at(-1)).toBe("p2");
      expect(calls.expand).toEqual(["p1", "p2"]);
      expect(screen.getByText("Details of Person 2")).toBeInTheDocument();

      // The last row of the page keeps the focus.
      fireEvent.keyDown(rowButton("Person 2"), { key: "ArrowDown" });
      fireEvent.keyDown(rowButton("Person 3"), { key: "ArrowDown" });
      expect(calls.focus.slice(-2)).toEqual(["p3", "p3"]);

      fireEvent.keyDown(rowButton("Person 3"), { key: "Escape" });
      expect(calls.expand.at(-1)).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("Enter opens the row when onRowOpen is given, else activates it", () => {
    const calls = newCalls();
    const { rerender } = render(<Harness calls={calls} />);
    fireEvent.keyDown(rowButton("Person 1"), { key: "Enter" });
    expect(calls).toMatchObject({ select: ["p1"], expand: ["p1"] });
    const onRowOpen = vi.fn();
    rerender(<Harness calls={calls} onRowOpen={onRowOpen} />);
    fireEvent.keyDown(rowButton("Person 3"), { key: "Enter" });
    expect(onRowOpen).toHaveBeenCalledWith(people(5)[2]);
    expect(calls.select).toEqual(["p1"]);
  });

  it("Space in a check box toggles it without focusing or expanding the row", async () => {
    const user = userEvent.setup();
    const calls = newCalls();
    render(<Harness calls={calls} />);
    const box = screen.getByRole("checkbox", { name: "p2" });
    box.focus();
    await user.keyboard(" ");
    expect(box).toBeChecked();
    expect(calls).toEqual(newCalls());
  });

  it("rows are plain when no row callback is given", () => {
    render(<DataTable data={people(2)} columns={columns} />);
    expect(screen.queryByRole("button", { name: /Person/ })).toBeNull();
  });
});
