// Whether a close of the window asks its page first.
#include <gtest/gtest.h>

#include "shell/close_policy.hpp"

namespace corvane_desktop::shell {
namespace {

// Our page, responsive, not asked yet.
CloseFacts ours() {
  // CloseFacts{} closes outright in the cases below, so own_page defaults to false. Only it is set
  // here.
  CloseFacts facts;
  facts.own_page = true;
  return facts;
}

// decide_close asks only our responsive page that has not been asked and has not let go, and it
// waits only while asking. Permission, an overdue answer, a forced close, a hung page or a foreign
// page each close at once, even mid-ask.
TEST(ShellClosePolicy, OnlyOurLivePageIsAskedAndNothingElseHoldsTheWindow) {
  struct Case {
    const char* name;
    CloseFacts facts;
    CloseStep step;
  };
  // Starts from ours() and applies one change, so each case differs from the asking baseline by
  // its named facts only.
  auto with = [](auto change) {
    CloseFacts facts = ours();
    change(facts);
    return facts;
  };
  const Case cases[] = {
      {"our page, not asked yet", ours(), CloseStep::AskPage},
      {"our page, asked, no answer yet", with([](CloseFacts& f) { f.asking = true; }),
       CloseStep::Wait},
      {"the page let it go", with([](CloseFacts& f) { f.page_allowed = true; }), CloseStep::Close},
      {"the page let it go while asked",
       with([](CloseFacts& f) { f.page_allowed = f.asking = true; }), CloseStep::Close},
      {"the page did not answer in time", with([](CloseFacts& f) { f.answer_overdue = true; }),
       CloseStep::Close},
      {"a session end", with([](CloseFacts& f) { f.forced = true; }), CloseStep::Close},
      {"a session end while asked", with([](CloseFacts& f) { f.forced = f.asking = true; }),
       CloseStep::Close},
      {"a page that is not ours", CloseFacts{}, CloseStep::Close},
      {"a hung page", with([](CloseFacts& f) { f.page_responsive = false; }), CloseStep::Close},
      {"a hung page while asked", with([](CloseFacts& f) {
         f.page_responsive = false;
         f.asking = true;
       }),
       CloseStep::Close},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decide_close(c.facts), c.step);
  }
}

}  // namespace
}  // namespace corvane_desktop::shell
