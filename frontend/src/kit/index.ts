export * from "./cn";
export * from "./fields";
export * from "./motion";
export * from "./Button";
export * from "./Spinner";
export * from "./Badge";
export * from "./Card";
export * from "./Input";
export * from "./Textarea";
export * from "./Checkbox";
export * from "./Toggle";
export * from "./Select";
export * from "./Tooltip";
export * from "./TabButton";
export * from "./Modal";
export * from "./Icon";
export { ChordProvider } from "./chords/ChordProvider";
export {
  ChordContext,
  useChord,
  useChordRegistry,
  useKeyWatch,
  useShortcut,
  type ChordContextValue,
} from "./chords/ChordContext";
export {
  createChordRegistry,
  type ChordBinding,
  type ChordScope,
  type ChordRegistry,
  type Shortcut,
} from "./chords/registry";
export { ShortcutCheatsheet, type ShortcutCheatsheetProps } from "./chords/ShortcutCheatsheet";
export { Kbd, type KbdProps } from "./chords/Kbd";
export { formatShortcutForPlatform, isApplePlatform } from "./chords/format";
export { ToastProvider } from "./toast/ToastProvider";
export { useToast, useToastOptional } from "./toast/ToastContext";
export type { ToastItem, ToastVariant, ToastOptions, ToastAction, ToastApi } from "./toast/types";
export { useSettingsShortcut, useIsNarrowViewport } from "./shellHooks";
export { ProductAccentProvider, useProductAccent } from "./productAccent";
export * from "./DataTable";
export * from "./KpiStrip";
export * from "./Sparkline";
export * from "./ProgressBar";
export * from "./Skeleton";
export * from "./StatusDot";
export * from "./Stepper";
export * from "./EmptyState";
export * from "./ModuleHero";
export * from "./Ribbon";
export * from "./SettingsShell";
export * from "./BrandMark";
export * from "./SupportLink";
export * from "./ManagedByOrgChip";
export * from "./lazyNamed";
