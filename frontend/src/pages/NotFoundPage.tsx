import { Link } from "react-router";

export function NotFoundPage() {
  return (
    <main>
      <p>404</p>
      <h1>Page not found</h1>
      <p>This page doesn’t exist or has moved.</p>
      <Link to="/">Back to Home</Link>
    </main>
  );
}
