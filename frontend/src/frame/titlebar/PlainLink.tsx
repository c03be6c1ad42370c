import type { LinkComponentType } from "../types";

/** The link drawn when the host page gives no link component of its own. */
export const PlainLink: LinkComponentType = ({ children, ...rest }) => <a {...rest}>{children}</a>;
