// The page's one thread store: its namespace, and its start on the page's timeline: its rows
// asked for, arrived, and the store ready, once it holds its stored threads.
export const PAGE_STORE_NAMESPACE = "aldrem-corvane-ai";
export const STORE_BEGIN_MARK = "assistant-store-begin";
export const STORE_ROWS_MARK = "assistant-store-rows";
export const STORE_READY_MARK = "assistant-store-ready";
