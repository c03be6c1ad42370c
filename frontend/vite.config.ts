import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// The host serves the build from corvane://localhost/, so assets use absolute paths.
export default defineConfig({
  base: "/",
  plugins: [react()],
  server: {
    host: "localhost",
    port: 3103,
    strictPort: true,
  },
  build: {
    outDir: "out",
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
  },
});
