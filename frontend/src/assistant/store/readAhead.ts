import { PAGE_STORE_NAMESPACE, STORE_BEGIN_MARK } from "./pageStore.ts";
import { readThreadsAhead } from "./threadDatabase.ts";

// Imported first by the page's entry: the page store's rows are asked for as the page's script
// starts, not once the store's own module is reached.
performance.mark?.(STORE_BEGIN_MARK);
readThreadsAhead(PAGE_STORE_NAMESPACE);
