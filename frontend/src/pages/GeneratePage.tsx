export function GeneratePage() {
  return (
    <main>
      <h1>Generate</h1>
    </main>
  );
}
