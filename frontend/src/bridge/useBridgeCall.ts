import { useCallback, useEffect, useRef, useState } from "react";
import type { BridgeError, BridgeResult } from "./envelope.ts";

export interface BridgeCallState<T> {
  data: T | null;
  loading: boolean;
  error: BridgeError | null;
}

export interface BridgeCall<T> extends BridgeCallState<T> {
  refetch: () => Promise<void>;
}

const UNEXPECTED: BridgeResult<never> = {
  success: false,
  error: { code: "UNEXPECTED_ERROR", message: "Bridge request failed unexpectedly" },
};

const UNKNOWN: BridgeError = { code: "UNKNOWN_ERROR", message: "Bridge request failed" };

/**
 * Runs `call` on mount and whenever its identity changes (pass a stable function: a new one on
 * every render runs on every render); only the latest run publishes its result.
 */
export function useBridgeCall<T>(call: () => Promise<BridgeResult<T>>): BridgeCall<T> {
  const [state, setState] = useState<BridgeCallState<T>>({
    data: null,
    loading: true,
    error: null,
  });
  const runs = useRef(0);
  const mounted = useRef(false);

  const run = useCallback(async () => {
    const id = ++runs.current;
    setState((s) => ({ ...s, loading: true, error: null }));
    let result: BridgeResult<T>;
    try {
      result = await call();
    } catch {
      result = UNEXPECTED;
    }
    if (!mounted.current || id !== runs.current) return;
    if (result.success) {
      setState({ data: result.data ?? null, loading: false, error: null });
    } else {
      setState((s) => ({ data: s.data, loading: false, error: result.error ?? UNKNOWN }));
    }
  }, [call]);

  useEffect(() => {
    mounted.current = true;
    void run();
    return () => {
      mounted.current = false;
      runs.current += 1;
    };
  }, [run]);

  return { ...state, refetch: run };
}
