import type { HelpFeedbackModalProps } from "../frame/help/HelpFeedbackModal.tsx";
import { retryingDialog } from "./retryingDialog.tsx";

export const PALETTE_FAILED_TEXT =
  "The command palette could not be loaded. Press Ctrl+K to try again.";

export const HELP_FAILED_TEXT = "Help could not be loaded. Open Help again to try again.";

// The frame's dialogs that no first paint shows, each from its own script.
export const HelpFeedbackModal = retryingDialog<"HelpFeedbackModal", HelpFeedbackModalProps>(
  () => import("../frame/help/HelpFeedbackModal.tsx"),
  "HelpFeedbackModal",
  HELP_FAILED_TEXT,
);
export const CommandPalette = retryingDialog(
  () => import("../frame/palette/CommandPalette.tsx"),
  "CommandPalette",
  PALETTE_FAILED_TEXT,
);
