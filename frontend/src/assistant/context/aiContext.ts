import { useMemo } from "react";
import { useLocation } from "react-router";
import type { AiAmbient, AiContext, AiPaneContext, AiPinContext } from "../types.ts";
import { createPaneAndPins, currentPane, pinsForContext, type PaneAndPins } from "./paneAndPins.ts";
import { useSelectionStore, type PaneSelection } from "../../shared/selection/selectionStore.ts";

export const CORVANE_PRODUCT = "corvane";

/** The context as offered to the copilot: its key, its parts, and the composed request context. */
export interface AiContextHandle {
  /** The product and the route, e.g. "corvane:/seed". */
  key: string;
  ambient: AiAmbient;
  pane?: AiPaneContext;
  pins: AiPinContext[];
  compose: () => AiContext;
}

export interface AiContextHooks {
  useAmbient: () => AiAmbient;
  usePaneAndPins: () => PaneAndPins;
}

function paneContext(selection: PaneSelection): AiPaneContext {
  const { kind, syntheticArtifact, ...data } = selection;
  return syntheticArtifact === undefined ? { kind, data } : { kind, data, syntheticArtifact };
}

/** The AI context that goes with a request, from the ambient values, the selection and the pins. */
export function composeAiContext(
  ambient: AiAmbient,
  selection: PaneSelection | null,
  pins: AiPinContext[],
): AiContext {
  const context: AiContext = {
    ambient: { product: ambient.product, route: ambient.route || "/" },
    pins,
  };
  if (selection !== null) context.pane = paneContext(selection);
  return context;
}

function handleOf(context: AiContext): AiContextHandle {
  const key = `${context.ambient.product || "app"}:${context.ambient.route || "/"}`;
  return { key, ...context, compose: () => context };
}

/** The context hook; its answer keeps its identity until the ambient values, pane or pins change. */
export function createUseAiContext(hooks: AiContextHooks): () => AiContextHandle {
  return function useAiContext() {
    const { product, route } = hooks.useAmbient();
    const { pane, pins } = hooks.usePaneAndPins();
    return useMemo(
      () => handleOf(composeAiContext({ product, route }, pane, pins)),
      [product, route, pane, pins],
    );
  };
}

function useRouterAmbient(): AiAmbient {
  return { product: CORVANE_PRODUCT, route: useLocation().pathname };
}

export const usePaneAndPins = createPaneAndPins(useSelectionStore);

export const useAiContext = createUseAiContext({ useAmbient: useRouterAmbient, usePaneAndPins });

/** The same context read outside React: from the stores and the page's current location. */
export function currentAiContext(): AiContext {
  const state = useSelectionStore.getState();
  const route = typeof window === "undefined" ? "/" : window.location.pathname;
  return composeAiContext(
    { product: CORVANE_PRODUCT, route },
    currentPane(state),
    pinsForContext(state.pins),
  );
}
