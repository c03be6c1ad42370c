import { render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { ToastProvider } from "../../kit/index.ts";
import type { AiThreadStore } from "./createAiStore.ts";
import { device, makeStore, storeThreads, thread } from "./testSupport.ts";
import {
  STORAGE_FULL_TEXT,
  STORAGE_FULL_TITLE,
  useThreadStorageNotice,
} from "./useThreadStorageNotice.ts";

beforeEach(() => localStorage.clear());

function Notice({ store }: { store: AiThreadStore }) {
  useThreadStorageNotice(store);
  return null;
}

describe("the storage-full notice", () => {
  it("shows one toast for a storage that stays full, also when it filled before mounting", () => {
    storeThreads([1, 2, 3].map((index) => thread(`t-${index}`, index, { title: "x".repeat(900) })));
    const { store } = makeStore();
    device.limit = 1500;
    store.getState().createThread();
    const { rerender } = render(
      <ToastProvider>
        <Notice store={store} />
      </ToastProvider>,
    );
    store.getState().createThread();
    rerender(
      <ToastProvider>
        <Notice store={store} />
      </ToastProvider>,
    );
    expect(screen.getAllByText(STORAGE_FULL_TITLE)).toHaveLength(1);
    expect(screen.getByText(STORAGE_FULL_TEXT)).toBeInTheDocument();
  });
});
