export function GeneratePage() {
  return (
    <div>
      <h1>Generate</h1>
    </div>
  );
}
