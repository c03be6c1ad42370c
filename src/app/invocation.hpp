#pragma once
// One command invocation from page script and the way to answer it.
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

// Answers once; later answers are ignored. The sink decides on which thread the answer is
// delivered (the shell posts it onto the main thread), so a task may answer from a worker.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;
  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::make_shared<Sink>(std::move(sink))) {}

  void resolve(nlohmann::ordered_json value) { answer(std::move(value)); }
  void reject(std::string message) { answer(std::move(message)); }
  void answer(Answer answer) {
    if (!sink_ || !*sink_) return;
    auto sink = std::move(*sink_);
    *sink_ = nullptr;
    sink(std::move(answer));
  }

 private:
  std::shared_ptr<Sink> sink_;
};

struct Invocation {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  Reply reply;
};

}  // namespace corvane_desktop
