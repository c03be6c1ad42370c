import { Link } from "react-router";
import { PATHS } from "../../shared/paths.ts";
import { cn } from "../../kit/cn.ts";
import { CONTROL_FOCUS } from "../../kit/fields.ts";

// The kit's primary button, drawn on a link.
const PRIMARY_LINK = cn(
  "mt-2 inline-flex h-10 items-center justify-center gap-2 whitespace-nowrap px-4",
  "rounded-data text-desktop-sm font-medium",
  "border border-accent-current/30 bg-shell-accent-current",
  "text-text-inverse shadow-console-sm",
  "transition-[filter,box-shadow] duration-fast ease-default",
  "hover:brightness-110 hover:shadow-console-md active:brightness-90",
  CONTROL_FOCUS,
);

/** The "Back to Home" link button of the error pages. */
export function HomeLink() {
  return (
    <Link to={PATHS.home} className={PRIMARY_LINK}>
      Back to Home
    </Link>
  );
}
