#include "commands/bridge_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <string_view>

#include "net/http_stream.hpp"
#include "runtime/runtime.hpp"

namespace corvane_desktop::commands {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

struct Stream {
  enum class Phase { Connecting, Open, Ended };

  std::mutex mutex;
  std::condition_variable changed;
  Phase phase = Phase::Connecting;
  bool closed = false;
  // The answer's head came; its status.
  bool head = false;
  long status = 0;
  // Set at the end when no whole answer came.
  std::optional<net::GetFailure> failure;
  // What arrived and was not read yet.
  std::string text;
  int waiting_reads = 0;
  Clock::time_point last_read = Clock::now();
  Clock::time_point last_answer{};

  bool abandoned(std::chrono::milliseconds limit) const {
    return waiting_reads == 0 && Clock::now() - last_read > limit;
  }
};

namespace {

constexpr std::string_view kAssistantPaths = "/api/ai/";

// Printable ASCII only, under the assistant's paths, no step up.
bool allowed_path(std::string_view path) {
  if (!path.starts_with(kAssistantPaths)) return false;
  if (path.find("..") != std::string_view::npos) return false;
  return std::all_of(path.begin(), path.end(), [](char c) { return c > 0x20 && c < 0x7f; });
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

void run_transfer(const std::shared_ptr<Stream>& stream, net::StreamRequest request,
                  StreamLimits limits) {
  net::StreamHooks hooks;
  hooks.on_head = [&](long status) {
    std::lock_guard lock(stream->mutex);
    if (stream->phase == Stream::Phase::Connecting) {
      stream->phase = Stream::Phase::Open;
      stream->head = true;
      stream->status = status;
    }
    stream->changed.notify_all();
  };
  hooks.on_body = [&](std::string_view piece) {
    std::unique_lock lock(stream->mutex);
    const auto done = [&] { return stream->closed || stream->abandoned(limits.abandoned); };
    while (stream->text.size() >= limits.held && !done()) {
      stream->changed.wait_for(lock, std::chrono::seconds(1));
    }
    if (done()) return false;
    stream->text.append(piece);
    stream->changed.notify_all();
    return true;
  };
  hooks.cancelled = [&] {
    std::lock_guard lock(stream->mutex);
    return stream->closed || stream->abandoned(limits.abandoned);
  };
  auto answer = net::send_streamed(request, hooks);
  std::lock_guard lock(stream->mutex);
  stream->phase = Stream::Phase::Ended;
  if (!answer && !stream->closed) stream->failure = std::move(answer).error();
  stream->changed.notify_all();
}

}  // namespace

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

Result<ordered_json> BridgeStreams::open(const StreamOpen& request) {
  if (!valid_id(request.id)) return Error{"a stream id must be 1 to 64 printable characters"};
  if (request.method != "GET" && request.method != "POST")
    return Error{"a stream is opened with GET or POST"};
  if (!allowed_path(request.path)) return Error{"not an assistant stream: " + request.path};
  auto stream = std::make_shared<Stream>();
  {
    std::lock_guard lock(mutex_);
    // Streams the page went away from end by themselves; their records go here.
    std::erase_if(streams_, [&](const auto& entry) {
      std::lock_guard held(entry.second->mutex);
      return entry.second->phase == Stream::Phase::Ended &&
             entry.second->abandoned(limits_.abandoned);
    });
    if (!streams_.emplace(request.id, stream).second)
      return Error{"a stream with this id is open: " + request.id};
  }
  net::StreamRequest transfer{request.method, request.api_base + request.path, std::nullopt,
                              std::nullopt};
  if (request.method == "POST") transfer.json_body = request.body;
  runtime::spawn([stream, transfer, limits = limits_] { run_transfer(stream, transfer, limits); });

  std::unique_lock lock(stream->mutex);
  stream->changed.wait(
      lock, [&] { return stream->closed || stream->phase != Stream::Phase::Connecting; });
  if (stream->closed) return ordered_json{{"outcome", "closed"}};
  if (!stream->head && stream->failure) {
    const bool refused = stream->failure->refused;
    lock.unlock();
    forget(request.id, stream);
    return ordered_json{{"outcome", "unreachable"}, {"refused", refused}};
  }
  return ordered_json{{"outcome", "open"}, {"status", stream->status}};
}

ordered_json BridgeStreams::read(const std::string& id) {
  auto stream = find(id);
  if (!stream) return closed_read();
  std::unique_lock lock(stream->mutex);
  const auto ended = [&] { return stream->phase == Stream::Phase::Ended; };
  ++stream->waiting_reads;
  stream->changed.wait_for(lock, limits_.read_wait, [&] {
    return stream->closed || ended() || cut_point(stream->text, limits_.piece, false) > 0;
  });
  // What arrives until the next answer is due goes with this one.
  stream->changed.wait_until(lock, stream->last_answer + limits_.read_every, [&] {
    return stream->closed || ended() || stream->text.size() >= limits_.piece;
  });
  --stream->waiting_reads;
  stream->last_read = stream->last_answer = Clock::now();
  if (stream->closed) return closed_read();
  const std::size_t cut = cut_point(stream->text, limits_.piece, ended());
  ordered_json answer = {{"text", stream->text.substr(0, cut)}, {"state", "open"}};
  stream->text.erase(0, cut);
  stream->changed.notify_all();
  if (ended() && stream->text.empty()) {
    answer["state"] = stream->failure ? "cut" : "done";
    lock.unlock();
    forget(id, stream);
  }
  return answer;
}

void BridgeStreams::close(const std::string& id) {
  auto stream = find(id);
  if (!stream) return;
  {
    std::lock_guard lock(stream->mutex);
    stream->closed = true;
    stream->changed.notify_all();
  }
  forget(id, stream);
}

}  // namespace corvane_desktop::commands
