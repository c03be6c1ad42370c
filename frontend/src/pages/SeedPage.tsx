export function SeedPage() {
  return (
    <div>
      <h1>Seed</h1>
    </div>
  );
}
