export function SettingsPage() {
  return (
    <div>
      <h1>Settings</h1>
    </div>
  );
}
