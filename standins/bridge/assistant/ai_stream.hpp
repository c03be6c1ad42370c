#pragma once
// NDJSON answers of the assistant: one JSON object per line, written as the run goes, with the
// test controls' one-shot faults applied to whichever answer comes next.
#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "routes/routes.hpp"

namespace corvane_standins::bridge {

enum class StreamFault {
  None,
  FailBeforeStep,   // cut before the first event
  FailAfterStep,    // cut after the first event
  NoDone,           // end cleanly without the closing event
  BadLine,          // a line that is not JSON after the first event
  Split,            // a line cut inside a multi-byte character, sent as two chunks
  ErrorObject,      // the closing event carries an error object
  SilentAfterStep,  // hold the answer open after the first event, sending no further event
};

// "fail-before-step", "fail-after-step", "no-done", "bad-line", "split", "error-object",
// "silent-after-step".
std::optional<StreamFault> stream_fault_named(std::string_view name);

// The assistant's test controls: the fault armed for the next NDJSON answer, the length asked
// of the next chat answer and the next plan (taking one disarms it); the agent requests seen.
class StreamFaults {
 public:
  void arm(StreamFault fault);
  StreamFault take();
  // The next chat answer streams `deltas` pieces (its own words, over and over).
  void arm_chat_length(std::size_t deltas);
  std::optional<std::size_t> take_chat_length();
  // The next plan request is answered with `steps`.
  void arm_plan(std::vector<std::string> steps);
  std::optional<std::vector<std::string>> take_plan();
  // The bodies of the agent requests, as they came.
  void note_agent_request(std::string body);
  std::vector<std::string> agent_requests();

 private:
  std::mutex mutex_;
  StreamFault next_ = StreamFault::None;
  std::optional<std::size_t> chat_length_;
  std::optional<std::vector<std::string>> plan_;
  std::vector<std::string> agent_requests_;
};

// Writes the events of one answer through `write`, applying `fault`.
class EventWriter {
 public:
  EventWriter(const StreamWrite& write, StreamFault fault) : write_(write), fault_(fault) {}

  // False when the answer must stop here: the client has gone or the fault cut it.
  bool event(const nlohmann::ordered_json& event);
  // Writes the closing event; answers whether the answer ends cleanly (false: cut).
  bool finish(const nlohmann::ordered_json& done);

 private:
  bool line(const std::string& text);
  bool hold();

  const StreamWrite& write_;
  const StreamFault fault_;
  bool cut_ = false;
  bool split_done_ = false;
  int written_ = 0;
};

}  // namespace corvane_standins::bridge
