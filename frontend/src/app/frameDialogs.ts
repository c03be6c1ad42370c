import { lazyNamed } from "../kit/lazyNamed.ts";
import { retryingDialog } from "./retryingDialog.tsx";

export const PALETTE_FAILED_TEXT =
  "The command palette could not be loaded. Press Ctrl+K to try again.";

// The frame's dialogs that no first paint shows, each from its own script.
export const HelpFeedbackModal = lazyNamed(
  () => import("../frame/help/HelpFeedbackModal.tsx"),
  "HelpFeedbackModal",
);
export const CommandPalette = retryingDialog(
  () => import("../frame/palette/CommandPalette.tsx"),
  "CommandPalette",
  PALETTE_FAILED_TEXT,
);
