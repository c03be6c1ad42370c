export function LearnPage() {
  return (
    <main>
      <h1>Learn</h1>
    </main>
  );
}
