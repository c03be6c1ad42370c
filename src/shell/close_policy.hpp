#pragma once
// Whether a close request of window `main` asks its page first (the page's before-unload
// handlers may keep the window). No GTK types: the shell's close handlers hand the facts over
// and apply the step.
namespace corvane_desktop::shell {

// What is known when a close request reaches the window.
struct CloseFacts {
  bool forced = false;          // a session end (SIGTERM, SIGINT): never held
  bool page_allowed = false;    // the page let the window go, or automation or the page closed it
  bool answer_overdue = false;  // the page was asked and did not answer in time
  bool own_page = false;        // the view shows the program's own page
  bool page_responsive = true;  // the view's web process answers
  bool asking = false;          // the page was asked and has not answered yet
};

enum class CloseStep {
  Close,    // the window closes now
  AskPage,  // keep the window and ask the page
  Wait,     // keep the window: the page's answer is still to come
};

CloseStep decide_close(const CloseFacts& facts);

}  // namespace corvane_desktop::shell
