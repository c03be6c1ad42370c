import { SignInScreen } from "./signIn/SignInScreen.tsx";

export function SignInPage() {
  return <SignInScreen />;
}
