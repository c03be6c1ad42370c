import { BridgeIndicator } from "../bridge/BridgeIndicator";

export function HomePage() {
  return (
    <main className="p-8">
      <h1 className="ah-text-title">Corvane</h1>
      <BridgeIndicator />
    </main>
  );
}
