import { LearnView } from "../populations/learn/LearnView.tsx";

export function LearnPage() {
  return (
    <div className="h-full">
      <LearnView />
    </div>
  );
}
