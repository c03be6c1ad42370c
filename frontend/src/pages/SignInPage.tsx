export function SignInPage() {
  return (
    <main>
      <h1>Sign in</h1>
    </main>
  );
}
