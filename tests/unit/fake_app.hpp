#pragma once
// A stand-in for the running application: the managed states, recorded events and
// focus requests, and main-thread work run at once or queued until the test runs it.
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_handle.hpp"
#include "app/invocation.hpp"
#include "app/rate_limit.hpp"
#include "auth/auth_state.hpp"
#include "bridge/bridge_state.hpp"
#include "commands/bridge_stream.hpp"
#include "session/session_state.hpp"

namespace corvane_desktop::test_support {

struct EmittedEvent {
  std::string name;
  nlohmann::ordered_json payload;
};

class FakeApp : public AppHandle {
 public:
  enum class Dispatch { Inline, Queued };

  static std::shared_ptr<FakeApp> create(Dispatch mode = Dispatch::Inline) {
    return std::make_shared<FakeApp>(mode);
  }

  explicit FakeApp(Dispatch mode = Dispatch::Inline) : mode_(mode) {
    states_.manage<bridge::BridgeState>();
    states_.manage<auth::AuthState>();
    states_.manage<session::SessionState>();
    states_.manage<RateLimitState>();
    states_.manage<commands::BridgeStreams>();
  }

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
    timeline_.push_back("event " + std::string(event));
  }
  void show_and_focus(std::string_view label) override {
    std::lock_guard lock(mutex_);
    focused_.emplace_back(label);
    timeline_.push_back("focus " + std::string(label));
  }
  void dispatch(std::function<void()> work) override {
    if (mode_ == Dispatch::Inline) {
      work();
      return;
    }
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(work));
  }
  StateRegistry& states() override { return states_; }

  std::vector<EmittedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> focused() const {
    std::lock_guard lock(mutex_);
    return focused_;
  }
  // Events and focus requests in the order they came: "event <name>", "focus <label>".
  std::vector<std::string> timeline() const {
    std::lock_guard lock(mutex_);
    return timeline_;
  }
  // Runs the queued main-thread work, also work queued meanwhile; answers how much ran.
  int run_queued() {
    int ran = 0;
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) return ran;
        work = std::move(queued_.front());
        queued_.pop_front();
      }
      work();
      ++ran;
    }
  }

 private:
  Dispatch mode_;
  StateRegistry states_;
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  std::vector<std::string> focused_;
  std::vector<std::string> timeline_;
  std::deque<std::function<void()>> queued_;
};

// An answer as the page would receive it, and the thread that gave it.
struct CapturedAnswer {
  Answer answer;
  std::thread::id thread;
};

// A reply whose answer lands in the returned future.
inline std::pair<Reply, std::future<CapturedAnswer>> capture_reply() {
  auto promise = std::make_shared<std::promise<CapturedAnswer>>();
  auto future = promise->get_future();
  Reply reply([promise](Answer answer) {
    promise->set_value({std::move(answer), std::this_thread::get_id()});
  });
  return {std::move(reply), std::move(future)};
}

// Waits a generous while for a captured answer; nullopt when none came.
inline std::optional<CapturedAnswer> wait_answer(
    std::future<CapturedAnswer>& future, std::chrono::seconds limit = std::chrono::seconds(10)) {
  if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return future.get();
}

}  // namespace corvane_desktop::test_support
