#include "assistant/ai_stream.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <thread>
#include <utility>

namespace corvane_standins::bridge {
namespace {

constexpr std::array<std::pair<std::string_view, StreamFault>, 7> kFaultNames{{
    {"fail-before-step", StreamFault::FailBeforeStep},
    {"fail-after-step", StreamFault::FailAfterStep},
    {"no-done", StreamFault::NoDone},
    {"bad-line", StreamFault::BadLine},
    {"split", StreamFault::Split},
    {"error-object", StreamFault::ErrorObject},
    {"silent-after-step", StreamFault::SilentAfterStep},
}};

constexpr auto kSplitPause = std::chrono::milliseconds(60);
// How often a held answer looks whether its client is still there.
constexpr auto kHoldProbe = std::chrono::milliseconds(250);

std::string line_text(const nlohmann::ordered_json& event) {
  return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

// Where to cut `text` inside its first multi-byte character (after its lead byte), if any.
std::size_t split_point(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0xC0) return i + 1;
  }
  return std::string::npos;
}

}  // namespace

std::optional<StreamFault> stream_fault_named(std::string_view name) {
  for (const auto& [text, fault] : kFaultNames) {
    if (text == name) return fault;
  }
  return std::nullopt;
}

void StreamFaults::arm(StreamFault fault) {
  std::lock_guard lock(mutex_);
  next_ = fault;
}

StreamFault StreamFaults::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(next_, StreamFault::None);
}

void StreamFaults::arm_chat_length(std::size_t deltas) {
  std::lock_guard lock(mutex_);
  chat_length_ = deltas;
}

std::optional<std::size_t> StreamFaults::take_chat_length() {
  std::lock_guard lock(mutex_);
  return std::exchange(chat_length_, std::nullopt);
}

void StreamFaults::arm_plan(std::vector<std::string> steps) {
  std::lock_guard lock(mutex_);
  plan_ = std::move(steps);
}

std::optional<std::vector<std::string>> StreamFaults::take_plan() {
  std::lock_guard lock(mutex_);
  return std::exchange(plan_, std::nullopt);
}

void StreamFaults::note_agent_request(std::string body) {
  std::lock_guard lock(mutex_);
  agent_requests_.push_back(std::move(body));
}

std::vector<std::string> StreamFaults::agent_requests() {
  std::lock_guard lock(mutex_);
  return agent_requests_;
}

bool EventWriter::line(const std::string& text) {
  if (fault_ != StreamFault::Split || split_done_) return write_(text);
  std::size_t at = split_point(text);
  if (at == std::string::npos) return write_(text);
  split_done_ = true;
  if (!write_(std::string_view(text).substr(0, at))) return false;
  std::this_thread::sleep_for(kSplitPause);
  return write_(std::string_view(text).substr(at));
}

// Holds the answer open without another event until the client has gone (the process ending
// ends it too). A blank line, which carries no event, is the only way to find out: a write to
// a connection the client closed fails.
bool EventWriter::hold() {
  for (;;) {
    std::this_thread::sleep_for(kHoldProbe);
    if (!write_("\n")) {
      cut_ = true;
      return false;
    }
  }
}

bool EventWriter::event(const nlohmann::ordered_json& event) {
  if (cut_) return false;
  if (fault_ == StreamFault::SilentAfterStep && written_ > 0) return hold();
  if (fault_ == StreamFault::FailBeforeStep ||
      (fault_ == StreamFault::FailAfterStep && written_ > 0)) {
    cut_ = true;
    return false;
  }
  if (!line(line_text(event))) return false;
  ++written_;
  if (fault_ == StreamFault::BadLine && written_ == 1) return write_("this line is not JSON {\n");
  return true;
}

bool EventWriter::finish(const nlohmann::ordered_json& done) {
  if (cut_ || fault_ == StreamFault::FailBeforeStep) return false;
  if (fault_ == StreamFault::SilentAfterStep) return hold();
  if (fault_ == StreamFault::FailAfterStep && written_ > 0) return false;
  if (fault_ == StreamFault::NoDone) return true;
  if (fault_ == StreamFault::ErrorObject) {
    nlohmann::ordered_json failed{{"done", true}};
    failed["error"] = {{"code", "AGENT_FAILED"},
                       {"message", "The scripted assistant stopped with an error."}};
    return write_(line_text(failed));
  }
  const std::string text = line_text(done);
  if (fault_ == StreamFault::Split && !split_done_ && split_point(text) == std::string::npos) {
    // No line held a multi-byte character: the closing line is still sent in two chunks.
    split_done_ = true;
    const std::size_t half = text.size() / 2;
    if (!write_(std::string_view(text).substr(0, half))) return false;
    std::this_thread::sleep_for(kSplitPause);
    return write_(std::string_view(text).substr(half));
  }
  return line(text);
}

}  // namespace corvane_standins::bridge
