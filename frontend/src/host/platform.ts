import { useEffect, useState } from "react";
import { getShellGlobal } from "./shellGlobals.ts";

export type Platform = "web" | "macos" | "windows" | "linux";

export interface HelpDiagnostics {
  appName: string;
  appVersion?: string;
  os?: Exclude<Platform, "web">;
  route: string;
}

export function isDesktopShell(): boolean {
  return getShellGlobal() !== undefined;
}

/** The platform word for a user-agent text inside the desktop shell. */
export function platformFromUserAgent(userAgent: string): Exclude<Platform, "web"> {
  const ua = userAgent.toLowerCase();
  if (ua.includes("mac")) return "macos";
  if (ua.includes("win")) return "windows";
  return "linux";
}

let pagePlatform: Platform | null = null;

function detectPlatform(): Platform {
  if (pagePlatform === null) {
    pagePlatform = isDesktopShell() ? platformFromUserAgent(navigator.userAgent ?? "") : "web";
  }
  return pagePlatform;
}

export function usePlatform(): Platform {
  const [platform, setPlatform] = useState<Platform>("web");
  useEffect(() => {
    setPlatform(detectPlatform());
  }, []);
  return platform;
}

export function useHelpDiagnostics(input: { appName: string; route: string }): HelpDiagnostics {
  const platform = usePlatform();
  const [appVersion, setAppVersion] = useState<string | undefined>(undefined);

  useEffect(() => {
    let active = true;
    void (async () => {
      try {
        const version = await getShellGlobal()?.app?.getVersion?.();
        if (active && typeof version === "string") setAppVersion(version);
      } catch {
        // No version without the shell's application module.
      }
    })();
    return () => {
      active = false;
    };
  }, []);

  return {
    appName: input.appName,
    ...(appVersion !== undefined && { appVersion }),
    ...(platform !== "web" && { os: platform }),
    route: input.route,
  };
}
