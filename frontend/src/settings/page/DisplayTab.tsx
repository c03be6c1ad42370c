import { HighContrastToggle } from "./HighContrastToggle.tsx";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../kit/Card.tsx";

/** Appearance and the high-contrast switch. */
export function DisplayTab() {
  return (
    <div className="flex flex-col gap-desktop-md">
      <Card>
        <CardHeader>
          <CardTitle>Appearance</CardTitle>
          <CardDescription>
            Corvane uses a single dark theme designed for long monitoring sessions.
          </CardDescription>
        </CardHeader>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>Accessibility</CardTitle>
        </CardHeader>
        <CardContent>
          <HighContrastToggle />
        </CardContent>
      </Card>
    </div>
  );
}
