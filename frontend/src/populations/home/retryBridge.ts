export { restartBridge as retryBridge } from "../../bridge/restart.ts";
export { reloadPage } from "../../host/reload.ts";
