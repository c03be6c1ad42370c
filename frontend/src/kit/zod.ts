import { z } from "zod/mini";

// The schema validator as the page uses it: the functional entry point, so that a page's script
// holds only the checks its schemas use. The page's content security policy forbids evaluating
// strings as script, so the checks must neither compile code nor probe whether they may; every
// schema of the front end imports `z` from here, after this setting (the build keeps this
// module's import effect). No locale is loaded: no issue text of the validator reaches the user.
z.config({ jitless: true });

export { z };
