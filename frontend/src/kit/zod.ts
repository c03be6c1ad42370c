import { z } from "zod";

// The schema validator as the page uses it. The page's content security policy forbids
// evaluating strings as script, so the checks must neither compile code nor probe whether they
// may; every schema of the front end imports `z` from here, after this setting (the build keeps
// this module's import effect).
z.config({ jitless: true });

export { z };
