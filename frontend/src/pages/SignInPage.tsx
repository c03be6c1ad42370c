import { SignInScreen } from "../host/SignInScreen.tsx";

export function SignInPage() {
  return <SignInScreen />;
}
