import { Component, type ErrorInfo, type ReactNode } from "react";
import { ErrorState } from "./ErrorState.tsx";

export type ErrorFallbackRender = (error: unknown, reset: () => void) => ReactNode;

export interface ErrorBoundaryProps {
  children?: ReactNode;
  fallback?: ReactNode | ErrorFallbackRender;
  onError?: (error: unknown, info: ErrorInfo) => void;
  resetKeys?: readonly unknown[];
}

interface ErrorBoundaryState {
  failed: boolean;
  error: unknown;
}

function keysChanged(previous: readonly unknown[], next: readonly unknown[]): boolean {
  return previous.length !== next.length || previous.some((key, i) => !Object.is(key, next[i]));
}

/** Keeps an error thrown while rendering its children and shows a fallback instead. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { failed: false, error: undefined };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { failed: true, error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    this.props.onError?.(error, info);
  }

  componentDidUpdate(previousProps: ErrorBoundaryProps, previousState: ErrorBoundaryState): void {
    // Only an error held before this update: the keys may have changed in the render that failed.
    if (!previousState.failed || !this.state.failed) return;
    const before = previousProps.resetKeys;
    const after = this.props.resetKeys;
    if (before !== undefined && after !== undefined && keysChanged(before, after)) this.reset();
  }

  reset = (): void => {
    this.setState({ failed: false, error: undefined });
  };

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const { fallback } = this.props;
    if (typeof fallback === "function") return fallback(this.state.error, this.reset);
    if (fallback !== undefined) return fallback;
    return <ErrorState onRetry={this.reset} />;
  }
}
