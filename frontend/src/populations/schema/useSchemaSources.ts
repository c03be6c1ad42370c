import { useEffect, useState } from "react";

import * as api from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { DatabaseProvider, LibrarySchema, Schema } from "../../shared/population/types.ts";
import { failureText } from "../answerText.ts";

/** Makes `schema` the shown one, named after the library entry it came from, if any. */
function showSchema(schema: Schema, libraryName: string | null): true {
  const store = useCorvaneStore.getState();
  store.setSchema(schema);
  store.setConnected(true);
  store.setActiveSchemaName(libraryName);
  return true;
}

/**
 * The three ways of bringing a schema into the Bridge and their form state. Each action shows
 * its failure in the one error text and leaves the store as it was.
 */
export function useSchemaSources() {
  const [provider, setProvider] = useState<DatabaseProvider>("postgres");
  const [connectionString, setConnectionString] = useState("");
  const [ddl, setDdl] = useState("");
  const [library, setLibrary] = useState<LibrarySchema[]>([]);
  const [libraryLoading, setLibraryLoading] = useState(true);
  const [loadingName, setLoadingName] = useState<string | null>(null);
  const [connecting, setConnecting] = useState(false);
  const [parsing, setParsing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [warnings, setWarnings] = useState<string[]>([]);

  // The Bridge's current schema and its library, both silent when they fail.
  useEffect(() => {
    let alive = true;
    // A schema chosen while this request runs is newer than its answer.
    const shownBefore = useCorvaneStore.getState().schema;
    void api.getSchema().then((result) => {
      if (!result.success || !result.data) return;
      const store = useCorvaneStore.getState();
      if (store.schema !== shownBefore) return;
      store.setSchema(result.data);
      store.setConnected(true);
    });
    void api.listLibrary().then((result) => {
      if (!alive) return;
      if (result.success && Array.isArray(result.data)) setLibrary(result.data);
      setLibraryLoading(false);
    });
    return () => {
      alive = false;
    };
  }, []);

  /**
   * Runs one way in with its busy flag; `adopt` takes the answer's data and tells whether it held
   * a schema. Any other answer shows its failure text.
   */
  const bringIn = async <T>(
    setBusy: (busy: boolean) => void,
    call: () => Promise<api.BridgeResult<T>>,
    fallback: string,
    adopt: (data: T) => boolean,
  ) => {
    setError(null);
    setBusy(true);
    const result = await call();
    setBusy(false);
    if (!(result.success && result.data && adopt(result.data))) {
      setError(failureText(result, fallback));
    }
  };

  const pickLibrarySchema = (name: string) =>
    bringIn(
      (busy) => setLoadingName(busy ? name : null),
      () => api.useLibrarySchema(name),
      "Failed to load schema",
      (schema) => showSchema(schema, name),
    );

  const connect = async () => {
    if (connecting || connectionString.trim() === "") return;
    await bringIn(
      setConnecting,
      () => api.connect({ provider, connectionString }),
      "Connection failed",
      (schema) => {
        useCorvaneStore.getState().setConnection(connectionString, provider);
        return showSchema(schema, null);
      },
    );
  };

  const ingest = async () => {
    if (parsing || ddl.trim() === "") return;
    setWarnings([]);
    await bringIn(
      setParsing,
      () => api.uploadDdl(ddl, provider),
      "Failed to parse DDL",
      (upload) => {
        if (!upload.schema) return false;
        setWarnings(upload.warnings ?? []);
        return showSchema(upload.schema, null);
      },
    );
  };

  return {
    provider,
    setProvider,
    connectionString,
    setConnectionString,
    ddl,
    setDdl,
    library,
    libraryLoading,
    loadingName,
    connecting,
    parsing,
    error,
    warnings,
    pickLibrarySchema,
    connect,
    ingest,
  };
}
