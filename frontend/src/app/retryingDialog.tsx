import { Suspense, useState, type ComponentType } from "react";
import { ErrorBoundary } from "../frame/errors/ErrorBoundary.tsx";
import { lazyNamed } from "../kit/lazyNamed.ts";
import { useToastOptional } from "../kit/toast/ToastContext.ts";

export interface DialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/**
 * A dialog from its own script. A script that fails to load closes the dialog with a toast of
 * `failedText`, and the next opening loads it again: React's `lazy` keeps a failed load for
 * good, so each try gets a component of its own.
 */
export function retryingDialog<K extends string, P extends DialogProps>(
  load: () => Promise<Record<K, ComponentType<P>>>,
  name: K,
  failedText: string,
): ComponentType<P> {
  let current = lazyNamed(load, name);
  function RetryingDialog(props: P) {
    const toast = useToastOptional();
    const [tried, setTried] = useState({ Dialog: current, attempt: 0 });
    const [failed, setFailed] = useState(false);
    if (failed && props.open) {
      current = lazyNamed(load, name);
      setFailed(false);
      setTried({ Dialog: current, attempt: tried.attempt + 1 });
    }
    const { Dialog } = tried;
    const fail = () => {
      setFailed(true);
      props.onOpenChange(false);
      toast?.error(failedText);
    };
    return (
      <ErrorBoundary key={tried.attempt} fallback={null} onError={fail}>
        <Suspense fallback={null}>
          <Dialog {...props} />
        </Suspense>
      </ErrorBoundary>
    );
  }
  return RetryingDialog;
}
