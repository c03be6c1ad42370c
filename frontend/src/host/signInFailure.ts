// Reading the host's sign-in failures: the status event's error and the start-up failure text.

/** What the host puts before the sign-in address when it could not open a browser. */
export const SIGN_IN_ADDRESS_LABEL = "Open this address to sign in:";

export interface StartFailure {
  /** The failure without the address. */
  message: string;
  /** The sign-in address the host could not open, when it names one. */
  address: string | null;
}

/** Splits a `start_relay` failure text into its message and the sign-in address after the label. */
export function readStartFailure(text: string): StartFailure {
  const at = text.lastIndexOf(SIGN_IN_ADDRESS_LABEL);
  if (at < 0) return { message: text, address: null };
  const address = text.slice(at + SIGN_IN_ADDRESS_LABEL.length).trim();
  if (address === "" || /\s/.test(address)) return { message: text, address: null };
  return {
    message: text
      .slice(0, at)
      .trim()
      .replace(/[.;:,]$/, ""),
    address,
  };
}

/** The message of a sign-in status that reports a failure (type "Error"), else null. */
export function authFailureMessage(status: unknown): string | null {
  if (typeof status !== "object" || status === null) return null;
  const { type, message } = status as { type?: unknown; message?: unknown };
  return type === "Error" && typeof message === "string" && message !== "" ? message : null;
}
