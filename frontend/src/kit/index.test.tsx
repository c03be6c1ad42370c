import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRef, type ReactElement, type RefObject } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { Badge } from "./Badge";
import { BrandMark } from "./BrandMark";
import { Button } from "./Button";
import { Card, CardContent, CardTitle } from "./Card";
import { Checkbox } from "./Checkbox";
import { DataTable } from "./DataTable";
import { EmptyState } from "./EmptyState";
import { Input } from "./Input";
import { KpiStrip } from "./KpiStrip";
import { ManagedByOrgChip } from "./ManagedByOrgChip";
import { Modal, ModalFooter } from "./Modal";
import { ModuleHero } from "./ModuleHero";
import { ProgressBar } from "./ProgressBar";
import { Ribbon } from "./Ribbon";
import { Select } from "./Select";
import { SettingsShell } from "./SettingsShell";
import { Skeleton, SkeletonChart } from "./Skeleton";
import { Sparkline } from "./Sparkline";
import { Spinner } from "./Spinner";
import { StatusDot } from "./StatusDot";
import { Stepper } from "./Stepper";
import { SupportLink } from "./SupportLink";
import { Textarea } from "./Textarea";
import { Toggle } from "./Toggle";
import { Tooltip } from "./Tooltip";

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

// What a caller hands a kit component for its element: a ref, a class and native props.
interface Native {
  ref: RefObject<null>;
  className: string;
  "data-testid": string;
  lang: string;
  onFocus: () => void;
}

// Name, the component given the native props, its own class the caller's one overrides, the
// caller's class, the element's tag.
type Row = [string, (p: Native) => ReactElement, string, string, string];

const MERGING: Row[] = [
  ["Button", (p) => <Button {...p} />, "h-10", "h-6", "BUTTON"],
  ["Badge", (p) => <Badge {...p} />, "uppercase", "normal-case", "SPAN"],
  ["Card", (p) => <Card {...p} />, "rounded-surface", "rounded-none", "DIV"],
  ["CardTitle", (p) => <CardTitle {...p} />, "font-semibold", "font-bold", "H3"],
  ["CardContent", (p) => <CardContent {...p} />, "p-5", "p-0", "DIV"],
  ["ModalFooter", (p) => <ModalFooter {...p} />, "mt-6", "mt-0", "DIV"],
  ["Input", (p) => <Input {...p} />, "h-10", "h-12", "INPUT"],
  ["Textarea", (p) => <Textarea {...p} />, "min-h-20", "min-h-40", "TEXTAREA"],
  ["Checkbox", (p) => <Checkbox {...p} />, "size-4", "size-5", "BUTTON"],
  ["Toggle", (p) => <Toggle {...p} />, "h-5", "h-6", "BUTTON"],
  ["Spinner", (p) => <Spinner {...p} />, "size-4", "size-3", "SPAN"],
  ["BrandMark", (p) => <BrandMark {...p} />, "block", "hidden", "IMG"],
  ["Select", (p) => <Select ariaLabel="Pick" {...p} />, "h-10", "h-8", "BUTTON"],
  ["StatusDot", (p) => <StatusDot status="down" {...p} />, "size-2", "size-3", "SPAN"],
  ["ProgressBar", (p) => <ProgressBar {...p} />, "w-full", "w-1/2", "DIV"],
  ["Skeleton", (p) => <Skeleton {...p} />, "rounded-[0.375rem]", "rounded-none", "DIV"],
  ["SkeletonChart", (p) => <SkeletonChart {...p} />, "p-4", "p-2", "DIV"],
  ["EmptyState", (p) => <EmptyState title="None" {...p} />, "py-4", "py-8", "DIV"],
  ["KpiStrip", (p) => <KpiStrip tiles={[]} {...p} />, "gap-3", "gap-1", "DIV"],
  ["ManagedByOrgChip", (p) => <ManagedByOrgChip {...p} />, "px-1.5", "px-3", "SPAN"],
  ["SupportLink", (p) => <SupportLink {...p} />, "text-desktop-xs", "text-desktop-sm", "A"],
  ["SettingsShell", (p) => <SettingsShell tabs={[]} {...p} />, "flex-col", "flex-row", "DIV"],
  ["ModuleHero", (p) => <ModuleHero title="Page" {...p} />, "px-8", "px-2", "HEADER"],
  ["Ribbon", (p) => <Ribbon title="Page" {...p} />, "px-5", "px-2", "DIV"],
  ["Stepper", (p) => <Stepper steps={[]} currentStep={0} {...p} />, "flex", "hidden", "DIV"],
  ["DataTable", (p) => <DataTable data={[]} columns={[]} {...p} />, "gap-3", "gap-1", "DIV"],
  ["Sparkline", (p) => <Sparkline data={[1, 2]} {...p} />, "inline-block", "block", "svg"],
];

describe("kit conventions", () => {
  it.each(MERGING)("%s merges the caller's class last and passes native props", (...row) => {
    const [, make, own, caller, tag] = row;
    const ref = createRef<never>();
    const onFocus = vi.fn();
    render(make({ ref, className: caller, "data-testid": "el", lang: "de", onFocus }));
    const element = screen.getByTestId("el");
    expect(element.tagName).toBe(tag);
    expect(element).toHaveClass(caller);
    expect(element).not.toHaveClass(own);
    expect(element).toHaveAttribute("lang", "de");
    fireEvent.focus(element);
    expect(onFocus).toHaveBeenCalledTimes(1);
    if (ref.current !== null) expect(ref.current).toBe(element);
  });

  it.each(["Button", "Badge", "Card", "Input", "Textarea", "Checkbox", "Toggle", "Spinner"])(
    "%s hands its element to the ref",
    (name) => {
      const make = MERGING.find((row) => row[0] === name)![1];
      const ref = createRef<never>();
      render(make({ ref, className: "", "data-testid": "el", lang: "", onFocus: () => {} }));
      expect(ref.current).toBe(screen.getByTestId("el"));
    },
  );

  it("passes native props to the dialog of a Modal", () => {
    render(<Modal open onOpenChange={() => {}} title="Edit" data-testid="dialog" />);
    expect(screen.getByTestId("dialog")).toHaveAttribute("role", "dialog");
  });

  it("passes native props to the hint of a Tooltip", async () => {
    render(
      <Tooltip content="Run" data-testid="hint" lang="de">
        <button>Go</button>
      </Tooltip>,
    );
    await userEvent.tab();
    expect(await screen.findByTestId("hint")).toHaveAttribute("lang", "de");
  });
});
