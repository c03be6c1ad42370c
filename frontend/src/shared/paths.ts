/** The page addresses of the program; links and navigation take them from here. */
export const PATHS = {
  home: "/",
  signIn: "/sign-in",
  generate: "/generate",
  seed: "/seed",
  learn: "/learn",
  analytics: "/analytics",
  settings: "/settings",
} as const;

/** The analytics of one job; the id is one path segment. */
export function analyticsPath(jobId: string): string {
  return `${PATHS.analytics}/${encodeURIComponent(jobId)}`;
}
