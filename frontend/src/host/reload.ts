/** Loads the page again (its own function so tests can replace it). */
export function reloadPage(): void {
  window.location.reload();
}
