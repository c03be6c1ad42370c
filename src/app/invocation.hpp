#pragma once
// One command invocation from page script and the way to answer it.
#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

namespace corvane_desktop {

// A JSON value on success, an error message otherwise. Ordered, so that answers keep the key
// order in which their bodies wrote them.
using Answer = std::variant<nlohmann::ordered_json, std::string>;

// Answers once, from whichever thread comes first; later answers are ignored. The sink decides
// on which thread the answer is delivered (the shell posts it onto the main thread), so a task
// or a timer may answer, and a command may keep its reply to answer later.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;
  Reply() = default;
  explicit Reply(Sink sink) : shared_(std::make_shared<Shared>(std::move(sink))) {}

  void resolve(nlohmann::ordered_json value) { answer(std::move(value)); }
  void reject(std::string message) { answer(std::move(message)); }
  void answer(Answer answer) {
    if (!shared_ || shared_->answered.exchange(true)) return;
    auto sink = std::move(shared_->sink);
    shared_->sink = nullptr;
    if (sink) sink(std::move(answer));
  }

 private:
  struct Shared {
    explicit Shared(Sink given) : sink(std::move(given)) {}
    std::atomic<bool> answered = false;
    Sink sink;
  };
  std::shared_ptr<Shared> shared_;
};

struct Invocation {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  Reply reply;
};

}  // namespace corvane_desktop
