import { useEffect, useState } from "react";

import * as api from "../api.ts";
import { useCorvaneStore } from "../store.ts";
import type { DatabaseProvider, LibrarySchema } from "../types.ts";
import { failureText } from "../answerText.ts";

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

  const pickLibrarySchema = async (name: string) => {
    setError(null);
    setLoadingName(name);
    const result = await api.useLibrarySchema(name);
    setLoadingName(null);
    if (result.success && result.data) {
      const store = useCorvaneStore.getState();
      store.setSchema(result.data);
      store.setConnected(true);
      store.setActiveSchemaName(name);
    } else {
      setError(failureText(result, "Failed to load schema"));
    }
  };

  const connect = async () => {
    if (connecting || connectionString.trim() === "") return;
    setError(null);
    setConnecting(true);
    const result = await api.connect({ provider, connectionString });
    setConnecting(false);
    if (result.success && result.data) {
      const store = useCorvaneStore.getState();
      store.setSchema(result.data);
      store.setConnection(connectionString, provider);
      store.setConnected(true);
      store.setActiveSchemaName(null);
    } else {
      setError(failureText(result, "Connection failed"));
    }
  };

  const ingest = async () => {
    if (parsing || ddl.trim() === "") return;
    setError(null);
    setWarnings([]);
    setParsing(true);
    const result = await api.uploadDdl(ddl, provider);
    setParsing(false);
    if (result.success && result.data?.schema) {
      const store = useCorvaneStore.getState();
      store.setSchema(result.data.schema);
      store.setConnected(true);
      store.setActiveSchemaName(null);
      setWarnings(result.data.warnings ?? []);
    } else {
      setError(failureText(result, "Failed to parse DDL"));
    }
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
