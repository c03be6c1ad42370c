#pragma once
// The Bridge's event streams read by the host for the page: the host keeps what arrived and the
// page takes it in large pieces, so that the engine never carries thousands of small chunks.
// open_bridge_stream starts a stream under an id the page chose, read_bridge_stream hands over
// what arrived since the last read, close_bridge_stream ends it. At most `streams` streams of at
// most `held` unread bytes (plus one network read) each are kept.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "app/invocation.hpp"

namespace corvane_desktop::commands {

struct StreamOpen {
  // The Bridge's base, as the host knows it; never one the page names.
  std::string api_base;
  std::string id;
  std::string method;
  // Only the assistant's own paths.
  std::string path;
  // The JSON text of a POST's body, sent as it stands.
  std::string body;
};

struct StreamLimits {
  // A read hands over at most this much, cut after a line where it can be.
  std::size_t piece = 512 * 1024;
  // The transfer waits while this much is kept unread; one network read more may come on top.
  std::size_t held = 1024 * 1024;
  // Streams open at once, transfers still ending included; one more is refused.
  std::size_t streams = 16;
  // A read answers at most this often unless a whole piece is there, so that a fast stream comes
  // in pieces of what arrived meanwhile rather than line by line.
  std::chrono::milliseconds read_every{16};
  // A read answers with nothing after this long, so that one a page left behind ends.
  std::chrono::milliseconds read_wait{30'000};
  // An answer whose head has not come this long after the open reads as unreachable.
  std::chrono::milliseconds head_wait{30'000};
  // A stream nobody reads for this long after its last read (the page went away) is ended.
  std::chrono::milliseconds abandoned{30'000};
};

struct Stream;

// One managed state: the open streams by id. No call holds a thread while it waits: the stream
// keeps the reply and answers it from its transfer or from a timer.
class BridgeStreams {
 public:
  explicit BridgeStreams(StreamLimits limits = {});
  BridgeStreams(const BridgeStreams&) = delete;
  BridgeStreams& operator=(const BridgeStreams&) = delete;

  // Answers once the answer's head came: {"outcome":"open","status":n}; no head came within
  // `head_wait`, or no answer: {"outcome":"unreachable","refused":bool}; closed first:
  // {"outcome":"closed"}; `streams` open already: {"outcome":"refused","reason":text}. An error
  // for a request it does not make, or an id already open.
  void open(const StreamOpen& request, Reply reply);
  // Answers once there is text or the end, at most `read_wait` later:
  // {"text":...,"state":"open"|"done"|"cut"|"closed"}; "cut" is an answer that broke off,
  // "closed" a stream closed or not known. One read waits per stream: a second one while it
  // waits is an error.
  void read(const std::string& id, Reply reply);
  // Ends the stream; an open or a read waiting on it answers at once.
  void close(const std::string& id);

 private:
  std::shared_ptr<Stream> find(const std::string& id);
  void forget(const std::string& id, const std::shared_ptr<Stream>& stream);

  StreamLimits limits_;
  // Transfers still running, closed streams' included.
  std::shared_ptr<std::atomic<std::size_t>> transfers_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Stream>> streams_;
};

}  // namespace corvane_desktop::commands
