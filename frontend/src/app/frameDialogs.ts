import { lazyNamed } from "../kit/lazyNamed.ts";

// The frame's dialogs that no first paint shows, each from its own script.
export const HelpFeedbackModal = lazyNamed(
  () => import("../frame/help/HelpFeedbackModal.tsx"),
  "HelpFeedbackModal",
);
export const CommandPalette = lazyNamed(
  () => import("../frame/palette/CommandPalette.tsx"),
  "CommandPalette",
);
