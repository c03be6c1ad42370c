#include "shell/close_policy.hpp"

namespace corvane_desktop::shell {

CloseStep decide_close(const CloseFacts& facts) {
  if (facts.forced || facts.page_allowed || facts.answer_overdue) return CloseStep::Close;
  // A page that is not ours, or one that cannot answer, never holds the window.
  if (!facts.own_page || !facts.page_responsive) return CloseStep::Close;
  return facts.asking ? CloseStep::Wait : CloseStep::AskPage;
}

}  // namespace corvane_desktop::shell
