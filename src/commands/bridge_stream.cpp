#include "commands/bridge_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <string_view>

#include "net/http_stream.hpp"
#include "runtime/runtime.hpp"
#include "url/percent_encoding.hpp"

namespace corvane_desktop::commands {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

struct Stream {
  enum class Phase { Connecting, Open, Ended };
  struct WaitingRead {
    Reply reply;
    Clock::time_point since;
  };

  explicit Stream(const StreamLimits& given) : limits(given) {}

  const StreamLimits limits;
  std::mutex mutex;
  // The transfer waits on it while the unread text is full.
  std::condition_variable changed;
  Phase phase = Phase::Connecting;
  bool closed = false;
  // Nothing more is read of it: its end was handed over, or it never opened.
  bool finished = false;
  long status = 0;
  // Set at the end when no whole answer came.
  std::optional<net::GetFailure> failure;
  // What arrived and was not read yet.
  std::string text;
  std::optional<Reply> opening;
  std::optional<WaitingRead> read;
  // The timer set for the waiting read, and when it fires.
  runtime::TimerId timer = 0;
  Clock::time_point timer_at{};
  const Clock::time_point opened = Clock::now();
  Clock::time_point last_read = opened;
  Clock::time_point last_answer{};

  bool abandoned() const {
    return phase != Phase::Connecting && !read && Clock::now() - last_read > limits.abandoned;
  }
  bool head_overdue() const {
    return phase == Phase::Connecting && Clock::now() - opened > limits.head_wait;
  }
};

namespace {

constexpr std::string_view kAssistantPaths = "/api/ai/";

// Printable ASCII only, under the assistant's paths, no step up: as written and as the Bridge
// reads it once its escapes are decoded.
bool allowed_path(std::string_view path) {
  const auto inside = [](std::string_view p) {
    return p.starts_with(kAssistantPaths) && p.find("..") == std::string_view::npos;
  };
  return inside(path) && inside(url::percent_decode(path)) &&
         std::all_of(path.begin(), path.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool valid_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// How much of `text` the next read hands over: whole lines up to `piece` bytes; a line longer
// than that is cut between characters. Zero: wait for more.
std::size_t cut_point(std::string_view text, std::size_t piece, bool ended) {
  if (ended && text.size() <= piece) return text.size();
  const std::size_t newline = text.substr(0, piece).rfind('\n');
  if (newline != std::string_view::npos) return newline + 1;
  if (text.size() < piece) return 0;
  std::size_t at = piece;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at == 0 ? piece : at;
}

ordered_json closed_read() { return {{"text", ""}, {"state", "closed"}}; }

std::string too_many(std::size_t streams) {
  return "Too many answers are being read at once (" + std::to_string(streams) +
         " is the most). Wait for one to end, then ask again.";
}

void serve(const std::shared_ptr<Stream>& stream);

// The waiting read's timer, set for `at` unless it is already.
void arm(const std::shared_ptr<Stream>& stream, Clock::time_point at) {
  Stream& s = *stream;
  if (s.timer != 0 && s.timer_at == at) return;
  if (s.timer != 0) runtime::cancel(s.timer);
  s.timer_at = at;
  s.timer = runtime::run_at(at, [weak = std::weak_ptr<Stream>(stream)] {
    if (auto due = weak.lock()) {
      std::lock_guard lock(due->mutex);
      serve(due);
    }
  });
}

void disarm(Stream& s) {
  if (s.timer != 0) runtime::cancel(s.timer);
  s.timer = 0;
}

// Hands over what the next read takes; the end once nothing is left after it.
ordered_json take(Stream& s) {
  const bool ended = s.phase == Stream::Phase::Ended;
  s.last_read = s.last_answer = Clock::now();
  const std::size_t cut = cut_point(s.text, s.limits.piece, ended);
  ordered_json answer = {{"text", s.text.substr(0, cut)}, {"state", "open"}};
  s.text.erase(0, cut);
  s.changed.notify_all();
  if (ended && s.text.empty()) {
    answer["state"] = s.failure ? "cut" : "done";
    s.finished = true;
  }
  return answer;
}

// With the stream's lock held: answers the waiting read if it is due, else sets the timer for
// when it will be. Due: at once for a closed or ended stream or a whole piece; whole lines wait
// `read_every` after the last answer, so that what arrives meanwhile goes with them; nothing
// at all waits `read_wait`.
void serve(const std::shared_ptr<Stream>& stream) {
  Stream& s = *stream;
  if (!s.read) return;
  const bool ended = s.phase == Stream::Phase::Ended;
  if (!s.closed && !s.finished && !ended && s.text.size() < s.limits.piece) {
    const Clock::time_point due = cut_point(s.text, s.limits.piece, false) > 0
                                      ? s.last_answer + s.limits.read_every
                                      : s.read->since + s.limits.read_wait;
    if (Clock::now() < due) return arm(stream, due);
  }
  ordered_json answer = s.closed || s.finished ? closed_read() : take(s);
  Reply reply = std::move(s.read->reply);
  s.read.reset();
  disarm(s);
  reply.resolve(std::move(answer));
}

// The transfer's end: the open learns that no answer came, a waiting read what is left. A
// stream nobody reads any more drops its text.
void end_transfer(const std::shared_ptr<Stream>& stream, std::optional<net::GetFailure> failure) {
  Stream& s = *stream;
  s.phase = Stream::Phase::Ended;
  if (!s.closed) s.failure = std::move(failure);
  if (s.opening) {
    const bool refused = s.failure && s.failure->refused;
    s.finished = true;
    std::exchange(s.opening, std::nullopt)
        ->resolve({{"outcome", "unreachable"}, {"refused", refused}});
  }
  if (s.abandoned()) {
    s.finished = true;
    std::string().swap(s.text);
  }
  serve(stream);
  s.changed.notify_all();
}

void run_transfer(const std::shared_ptr<Stream>& stream, const net::StreamRequest& request) {
  Stream& s = *stream;
  net::StreamHooks hooks;
  hooks.on_head = [&](long status) {
    std::lock_guard lock(s.mutex);
    if (s.phase != Stream::Phase::Connecting) return;
    s.phase = Stream::Phase::Open;
    s.status = status;
    s.last_read = Clock::now();
    if (s.opening)
      std::exchange(s.opening, std::nullopt)->resolve({{"outcome", "open"}, {"status", status}});
    serve(stream);
  };
  hooks.on_body = [&](std::string_view piece) {
    std::unique_lock lock(s.mutex);
    const auto done = [&] { return s.closed || s.abandoned(); };
    while (s.text.size() >= s.limits.held && !done())
      s.changed.wait_for(lock, std::chrono::seconds(1));
    if (done()) return false;
    s.text.append(piece);
    serve(stream);
    return true;
  };
  hooks.cancelled = [&] {
    std::lock_guard lock(s.mutex);
    return s.closed || s.abandoned() || s.head_overdue();
  };
  auto answer = net::send_streamed(request, hooks);
  std::lock_guard lock(s.mutex);
  end_transfer(stream, answer ? std::nullopt : std::optional(std::move(answer).error()));
}

}  // namespace

BridgeStreams::BridgeStreams(StreamLimits limits)
    : limits_(limits), transfers_(std::make_shared<std::atomic<std::size_t>>(0)) {}

std::shared_ptr<Stream> BridgeStreams::find(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto found = streams_.find(id);
  return found == streams_.end() ? nullptr : found->second;
}

void BridgeStreams::forget(const std::string& id, const std::shared_ptr<Stream>& stream) {
  std::lock_guard lock(mutex_);
  auto found = streams_.find(id);
  if (found != streams_.end() && found->second == stream) streams_.erase(found);
}

void BridgeStreams::open(const StreamOpen& request, Reply reply) {
  if (!valid_id(request.id))
    return reply.reject("a stream id must be 1 to 64 printable characters");
  if (request.method != "GET" && request.method != "POST")
    return reply.reject("a stream is opened with GET or POST");
  if (!allowed_path(request.path)) return reply.reject("not an assistant stream: " + request.path);
  auto stream = std::make_shared<Stream>(limits_);
  {
    std::lock_guard lock(mutex_);
    // Streams whose end was taken, or that ended with nobody reading them, go here.
    std::erase_if(streams_, [&](const auto& entry) {
      std::lock_guard held(entry.second->mutex);
      return entry.second->finished ||
             (entry.second->phase == Stream::Phase::Ended && entry.second->abandoned());
    });
    if (streams_.contains(request.id))
      return reply.reject("a stream with this id is open: " + request.id);
    if (streams_.size() >= limits_.streams || transfers_->load() >= limits_.streams)
      return reply.resolve({{"outcome", "refused"}, {"reason", too_many(limits_.streams)}});
    streams_.emplace(request.id, stream);
    stream->opening = std::move(reply);
    ++*transfers_;
  }
  net::StreamRequest transfer{request.method, request.api_base + request.path, std::nullopt,
                              std::nullopt};
  if (request.method == "POST") transfer.json_body = request.body;
  runtime::spawn([stream, transfer = std::move(transfer), transfers = transfers_] {
    run_transfer(stream, transfer);
    --*transfers;
  });
}

void BridgeStreams::read(const std::string& id, Reply reply) {
  auto stream = find(id);
  if (!stream) return reply.resolve(closed_read());
  std::unique_lock lock(stream->mutex);
  if (stream->read) return reply.reject("a read of this stream is waiting already: " + id);
  stream->read = Stream::WaitingRead{std::move(reply), Clock::now()};
  serve(stream);
  const bool finished = stream->finished;
  lock.unlock();
  if (finished) forget(id, stream);
}

void BridgeStreams::close(const std::string& id) {
  auto stream = find(id);
  if (!stream) return;
  {
    std::lock_guard lock(stream->mutex);
    stream->closed = true;
    if (stream->opening)
      std::exchange(stream->opening, std::nullopt)->resolve({{"outcome", "closed"}});
    serve(stream);
    stream->changed.notify_all();
  }
  forget(id, stream);
}

}  // namespace corvane_desktop::commands
