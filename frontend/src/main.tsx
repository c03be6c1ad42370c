// First, so that the assistant's stored conversations are read while the rest of the script runs.
import "./assistant/store/readAhead.ts";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { RouterProvider } from "react-router/dom";
import { createAppRouter } from "./app/router.ts";
import { probeBridgeEarly } from "./bridge/statusPoller.ts";
import "./index.css";

const container = document.getElementById("root");
if (container === null) {
  throw new Error("missing #root element");
}

// Tests that drive the page reach the assistant through a handle of its own.
if (navigator.webdriver) {
  void import("./assistant/testHandle.ts").then((module) => module.installAssistantTestHandle());
}

// The Bridge's first health probe goes out while the page's first frame is made.
probeBridgeEarly();

createRoot(container).render(
  <StrictMode>
    <RouterProvider router={createAppRouter()} />
  </StrictMode>,
);
