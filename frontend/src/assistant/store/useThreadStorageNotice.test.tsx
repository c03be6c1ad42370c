import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { ToastProvider } from "../../kit/index.ts";
import type { AiThreadStore } from "./createAiStore.ts";
import { CONTEXT, device, makeStore, storeThreads, stream, thread } from "./testSupport.ts";
import {
  NOTICE_TEXTS,
  STORAGE_FULL_TITLE,
  useThreadStorageNotice,
} from "./useThreadStorageNotice.ts";

beforeEach(() => localStorage.clear());

function Notice({ store }: { store: AiThreadStore }) {
  useThreadStorageNotice(store);
  return null;
}

const chatting = { clients: { chatStream: () => stream([{ delta: "Sure." }, { done: true }]) } };

describe("the storage-full notice", () => {
  it.each([
    {
      // Three older threads, room for two: the oldest go, the new one is kept.
      name: "old threads removed",
      stored: 3,
      limit: 1500,
      said: NOTICE_TEXTS["oldest-removed"].text,
    },
    {
      // The first write of the only thread is refused: nothing was removed, nothing stored.
      name: "the only thread refused",
      stored: 0,
      limit: 50,
      said: "This conversation could not be stored: the storage is full.",
    },
  ])("says once what happened: $name", async ({ stored, limit, said }) => {
    const older = Array.from({ length: stored }, (_, index) =>
      thread(`t-${index + 1}`, index + 1, { title: "x".repeat(900) }),
    );
    storeThreads(older);
    const { store } = makeStore(chatting);
    device.limit = limit;
    store.getState().createThread();
    const { rerender } = render(
      <ToastProvider>
        <Notice store={store} />
      </ToastProvider>,
    );
    await store.getState().submit("question", CONTEXT);
    store.getState().createThread();
    await store.threadStorage.settled();
    rerender(
      <ToastProvider>
        <Notice store={store} />
      </ToastProvider>,
    );
    expect(screen.getAllByText(STORAGE_FULL_TITLE)).toHaveLength(1);
    expect(screen.getByText(said)).toBeInTheDocument();
  });
});
