export function SeedPage() {
  return (
    <main>
      <h1>Seed</h1>
    </main>
  );
}
