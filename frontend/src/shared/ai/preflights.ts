// The two capability checks sent to the Bridge before the assistant may explain or run.

export const INTERPRETATION_CAPABILITY = "shared.vantry-interpretation";
export const RUN_CAPABILITY = "shared.vantry-run";

export interface CapabilityCheckRequest {
  product: string;
  dataClass: string;
  requiredContextTokens: number;
  reservedContextTokens: number;
  approvalGranted: boolean;
  backgroundRequested: boolean;
  capabilityId: string;
}

export interface ShellPreflights {
  interpretation: CapabilityCheckRequest;
  run: CapabilityCheckRequest;
}

function checkRequest(product: string, dataClass: string, capabilityId: string) {
  return {
    product,
    dataClass,
    requiredContextTokens: 0,
    reservedContextTokens: 2048,
    approvalGranted: false,
    backgroundRequested: false,
    capabilityId,
  };
}

export function vantryShellPreflights(product: string, dataClass = "D0"): ShellPreflights {
  return {
    interpretation: checkRequest(product, dataClass, INTERPRETATION_CAPABILITY),
    run: checkRequest(product, dataClass, RUN_CAPABILITY),
  };
}
