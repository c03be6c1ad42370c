// The host's reading of the Bridge's event streams: a Bridge on loopback that sends what the
// test pushes, read through open / read / close.
#include "commands/bridge_stream.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "fake_app.hpp"
#include "loopback_listener.hpp"

namespace corvane_desktop::commands {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

// Takes one connection, reads its request, then sends what the test pushes until `end()`.
class PushServer {
 public:
  // The listener and its port are set up before the serving thread starts, so base() is usable as
  // soon as the constructor returns.
  PushServer() {
    listener_ = test_support::listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  // Ending first lets serve() leave through its ended_ branch. Shutting the listener down wakes an
  // accept() that never got a client, which then returns an error. Joining before closing keeps
  // the thread off a closed descriptor.
  ~PushServer() {
    end();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Each push goes out as its own send, in the order pushed. The notify wakes serve() from its 20
  // ms wait at once.
  void push(std::string bytes) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(bytes));
    changed_.notify_all();
  }
  void end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  // The request as it came, head and body; empty if none came within 10 s.
  std::string request() {
    std::unique_lock lock(mutex_);
    // The predicate makes this return as soon as serve() has stored the request, or after 10 s
    // with whatever is there.
    changed_.wait_for(lock, 10s, [&] { return !request_.empty(); });
    return request_;
  }
  // True once the client has gone away, waiting at most 10 s.
  bool client_left() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return client_left_; });
  }

 private:
  void serve() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the head. A read of 0 or an error stops the loop with
    // what came so far.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::read(client, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // 16 is the length of "Content-Length: ", and stoul reads the digits after it. The chat body
    // {"messages":[],"posture":"ask"} gives 31, so reading goes on until 31 bytes follow the blank
    // line. The match is case-sensitive; a header written otherwise leaves the body unawaited.
    const auto length_at = request.find("Content-Length: ");
    if (length_at != std::string::npos) {
      const std::size_t body = std::stoul(request.substr(length_at + 16));
      while (request.size() - (request.find("\r\n\r\n") + 4) < body) {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
    }
    {
      std::lock_guard lock(mutex_);
      request_ = request;
      changed_.notify_all();
    }
    // The wait is capped at 20 ms so that, with nothing queued, peer_closed() still notices a
    // client that has gone.
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, 20ms, [&] { return !queue_.empty() || ended_; });
      if (!queue_.empty()) {
        std::string bytes = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        // MSG_NOSIGNAL turns a send to a vanished client into an error return instead of SIGPIPE,
        // and the error ends the loop.
        if (::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) break;
        continue;
      }
      // ended_ is looked at only once the queue is empty, so every push made before end() is sent
      // first. Shutting the write side tells the client the answer is over. Draining until the
      // client closes means client_left() turns true only after the client itself has gone.
      if (ended_) {
        lock.unlock();
        ::shutdown(client, SHUT_WR);
        while (::read(client, buffer, sizeof buffer) > 0) {
        }
        break;
      }
      lock.unlock();
      if (peer_closed(client)) break;
    }
    ::close(client);
    // Reached on every way out of the loop: a send error, a peer that closed, or end().
    std::lock_guard lock(mutex_);
    client_left_ = true;
    changed_.notify_all();
  }

  // A zero timeout makes this a check, not a wait. POLLRDHUP reports a peer that shut its writing
  // side, which counts as gone here.
  static bool peer_closed(int client) {
    pollfd watched{client, POLLIN | POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool ended_ = false;
  bool client_left_ = false;
  std::string request_;
};

// Takes any number of connections and reads their requests; answers each with an endless head
// or with nothing, and holds it until the client leaves.
class HoldingServer {
 public:
  // Head sends a chunked 200 head and never a chunk, so a stream stays open. Nothing sends no
  // bytes at all.
  enum class Answers { Head, Nothing };

  // The pipe exists only so the destructor can break the poll() that otherwise waits forever.
  explicit HoldingServer(Answers answers) : answers_(answers) {
    listener_ = test_support::listen_on_loopback(port_);
    ::listen(listener_, 64);
    ::pipe(wake_);
    thread_ = std::thread([this] { serve(); });
  }
  ~HoldingServer() {
    ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // True once `count` clients are connected, waiting at most 10 s.
  bool connected(std::size_t count) {
    std::unique_lock lock(mutex_);
    // The count must match exactly, so connected(0) waits until every client has left.
    return changed_.wait_for(lock, 10s, [&] { return clients_ == count; });
  }

 private:
  void serve() {
    // Entries 0 and 1 are the pipe and the listener. requests gets two empty placeholders so that
    // index i names the same connection in both vectors.
    std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    std::vector<std::string> requests{"", ""};
    for (;;) {
      ::poll(watched.data(), watched.size(), -1);
      if (watched[0].revents != 0) break;
      if (watched[1].revents != 0) {
        // Each accepted client is watched with POLLRDHUP as well, so its leaving wakes the poll.
        watched.push_back({::accept(listener_, nullptr, nullptr), POLLIN | POLLRDHUP, 0});
        requests.emplace_back();
      }
      for (std::size_t i = 2; i < watched.size(); ++i) {
        if (watched[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
        // A read of 0 or an error means the client left. It is removed from both vectors, and i
        // steps back so the entry that slid into slot i is not skipped.
        if (got <= 0) {
          ::close(watched[i].fd);
          watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
          requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(i));
          --i;
          continue;
        }
        // Taken before the append, so the head is answered once: at the read that completes the
        // blank line.
        const bool had_head = requests[i].find("\r\n\r\n") != std::string::npos;
        requests[i].append(buffer, static_cast<std::size_t>(got));
        if (!had_head && requests[i].find("\r\n\r\n") != std::string::npos &&
            answers_ == Answers::Head) {
          const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
          ::send(watched[i].fd, head.data(), head.size(), MSG_NOSIGNAL);
        }
      }
      std::lock_guard lock(mutex_);
      // Updated after every wake, including the one where a client left.
      clients_ = watched.size() - 2;
      changed_.notify_all();
    }
    for (std::size_t i = 2; i < watched.size(); ++i) ::close(watched[i].fd);
  }

  Answers answers_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t clients_ = 0;
};

using Answered = std::future<test_support::CapturedAnswer>;

// capture_reply pairs a reply with a future of its answer. The future is handed back so a test can
// wait on it, or check that it has not come yet.
Answered open(BridgeStreams& streams, const StreamOpen& request) {
  auto [reply, answer] = test_support::capture_reply();
  streams.open(request, std::move(reply));
  return std::move(answer);
}

Answered read(BridgeStreams& streams, const std::string& id) {
  auto [reply, answer] = test_support::capture_reply();
  streams.read(id, std::move(reply));
  return std::move(answer);
}

// The value answered, {"error":message} for an error, {"none":true} when nothing came in 10 s.
ordered_json value(Answered answer) {
  auto got = test_support::wait_answer(answer);
  if (!got) return {{"none", true}};
  // An answer holds either JSON or a string; a string is the error message.
  if (const auto* json = std::get_if<ordered_json>(&got->answer)) return *json;
  return {{"error", std::get<std::string>(got->answer)}};
}

// Threads of this process now.
std::size_t thread_count() {
  std::size_t count = 0;
  // /proc/self/task holds one entry per thread of this process.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// Resident memory of this process now, in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  // The first field of statm is the total size in pages and the second the resident pages; page
  // size times resident pages gives bytes.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n";
// With Connection: close and no length, the body runs until the server closes, which the streams
// report as "done". kHead alone lets a test add its own framing headers.
const std::string kOpenHead = kHead + "Connection: close\r\n\r\n";

StreamOpen post_to(const PushServer& bridge, std::string id = "s1") {
  return StreamOpen{bridge.base(), std::move(id), "POST", "/api/ai/chat-stream",
                    R"({"messages":[],"posture":"ask"})"};
}

// Reads until the stream's end; answers the pieces and the last state.
std::pair<std::vector<std::string>, std::string> read_all(BridgeStreams& streams,
                                                          const std::string& id) {
  std::vector<std::string> pieces;
  for (;;) {
    // Empty text is not kept as a piece. The loop ends at the first state other than "open".
    ordered_json answer = value(read(streams, id));
    if (!answer["text"].get<std::string>().empty()) pieces.push_back(answer["text"]);
    if (answer["state"] != "open") return {pieces, answer["state"]};
  }
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& piece : pieces) all += piece;
  return all;
}

TEST(BridgeStream, HandsOverWholeLinesInOrderAndSendsTheRequestAsGiven) {
  PushServer bridge;
  BridgeStreams streams;
  // The head, one whole line and the start of a second are all sent before the open, so they
  // arrive together.
  bridge.push(kOpenHead + "{\"a\":1}\n{\"b\"");
  EXPECT_EQ(value(open(streams, post_to(bridge))).dump(), R"({"outcome":"open","status":200})");
  const std::string request = bridge.request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /api/ai/chat-stream HTTP/1.1");
  EXPECT_NE(request.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), R"({"messages":[],"posture":"ask"})");

  // A line not ended yet waits for its end.
  EXPECT_EQ(value(read(streams, "s1")).dump(), R"({"text":"{\"a\":1}\n","state":"open"})");
  // The last line never gets a newline, yet it is handed over once the server ends, as the joined
  // text shows.
  bridge.push(":2}\n{\"c\":3}");
  bridge.end();
  auto [pieces, state] = read_all(streams, "s1");
  EXPECT_EQ(joined(pieces), "{\"b\":2}\n{\"c\":3}");
  EXPECT_EQ(state, "done");
  // A stream that ended is gone.
  EXPECT_EQ(value(read(streams, "s1"))["state"], "closed");
}

TEST(BridgeStream, CutsALongLineBetweenCharactersOnly) {
  PushServer bridge;
  // piece caps each read's text at 8 bytes, well below the length of each line.
  BridgeStreams streams(StreamLimits{.piece = 8, .held = 16});
  // Two-byte and four-byte characters, so that most cuts at 8 bytes would split one.
  const std::string line = "\"\xc3\xa9\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xc3\xa9\"";
  const std::string body = line + line + line + "\n" + "{}\n";
  bridge.push(kOpenHead + body);
  bridge.end();
  ASSERT_EQ(value(open(streams, post_to(bridge)))["outcome"], "open");
  auto [pieces, state] = read_all(streams, "s1");
  EXPECT_EQ(state, "done");
  EXPECT_EQ(joined(pieces), body);
  for (const auto& piece : pieces) {
    SCOPED_TRACE(piece);
    EXPECT_LE(piece.size(), 8u);
    // A first byte of the form 10xxxxxx is a continuation byte, so this shows that no piece starts
    // inside a character.
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80);
    // Valid UTF-8 throughout: the channel's JSON writer would have to replace a split character.
    EXPECT_NO_THROW((void)ordered_json(piece).dump());
  }
}

TEST(BridgeStream, TellsAnAnswerThatBrokeOffFromOneThatNeverCame) {
  {
    PushServer bridge;
    BridgeStreams streams;
    // The head promises 100 bytes but only 8 arrive before the server closes, so the stream ends
    // as "cut", not "done".
    bridge.push(kHead + "Content-Length: 100\r\n\r\n{\"a\":1}\n");
    bridge.end();
    ASSERT_EQ(value(open(streams, post_to(bridge)))["outcome"], "open");
    auto [pieces, state] = read_all(streams, "s1");
    EXPECT_EQ(joined(pieces), "{\"a\":1}\n");
    EXPECT_EQ(state, "cut");
  }
  {
    int port = 0;
    {
      PushServer gone;
      // The server is destroyed at once, so its port no longer listens and a connection to it is
      // refused.
      port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
    }
    BridgeStreams streams;
    auto answer = value(open(streams, StreamOpen{"http://127.0.0.1:" + std::to_string(port), "s2",
                                                 "GET", "/api/ai/agent-runs/r1/stream", ""}));
    EXPECT_EQ(answer.dump(), R"({"outcome":"unreachable","refused":true})");
    EXPECT_EQ(value(read(streams, "s2"))["state"], "closed");
  }
}

// A Bridge that takes the request and never answers it is unreachable, not an empty answer.
TEST(BridgeStream, AnAnswerWhoseHeadNeverComesIsUnreachable) {
  HoldingServer bridge(HoldingServer::Answers::Nothing);
  // head_wait caps how long an open waits for the answer's head; 200 ms keeps the test short.
  BridgeStreams streams(StreamLimits{.head_wait = 200ms});
  auto opening = open(streams, {bridge.base(), "s1", "POST", "/api/ai/chat-stream", "{}"});
  // Checked first, so the open is shown to have reached the server before its time-out answers it.
  ASSERT_TRUE(bridge.connected(1));
  EXPECT_EQ(value(std::move(opening)).dump(), R"({"outcome":"unreachable","refused":false})");
  EXPECT_EQ(value(read(streams, "s1")).dump(), R"({"text":"","state":"closed"})");
  // The connection of the stream that timed out has been closed.
  EXPECT_TRUE(bridge.connected(0));
}

TEST(BridgeStream, CloseAnswersWaitingCallsAtOnceAndEndsTheTransfer) {
  // While the head is awaited.
  {
    PushServer bridge;
    BridgeStreams streams;
    auto opening = open(streams, post_to(bridge));
    // A non-empty request shows the transfer is under way while its head is still awaited.
    ASSERT_FALSE(bridge.request().empty());
    streams.close("s1");
    EXPECT_EQ(value(std::move(opening)).dump(), R"({"outcome":"closed"})");
    EXPECT_TRUE(bridge.client_left());
  }
  // While a read waits on a silent Bridge.
  {
    PushServer bridge;
    BridgeStreams streams;
    bridge.push(kOpenHead);
    ASSERT_EQ(value(open(streams, post_to(bridge)))["outcome"], "open");
    auto reading = read(streams, "s1");
    // Nothing is queued, so the read must still be waiting after 50 ms.
    EXPECT_EQ(reading.wait_for(50ms), std::future_status::timeout);
    streams.close("s1");
    EXPECT_EQ(value(std::move(reading))["state"], "closed");
    EXPECT_TRUE(bridge.client_left());
  }
}

TEST(BridgeStream, EndsAStreamNobodyReadsAnyMore) {
  // held caps the unread text at 64 bytes, read_wait ends a read with nothing after 50 ms, and
  // abandoned ends a stream nobody reads for 100 ms.
  const StreamLimits limits{.piece = 64, .held = 64, .read_wait = 50ms, .abandoned = 100ms};
  // The transfer waits for the unread text to be taken.
  {
    PushServer bridge;
    BridgeStreams streams(limits);
    bridge.push(kOpenHead);
    ASSERT_EQ(value(open(streams, post_to(bridge)))["outcome"], "open");
    // Each line is 63 'x' and a newline, 64 bytes; 64 of them make 4096 bytes, far more than held
    // takes in, so the transfer stalls.
    for (int i = 0; i < 64; ++i) bridge.push(std::string(63, 'x') + "\n");
    EXPECT_TRUE(bridge.client_left());
    // Its text went with it.
    EXPECT_EQ(value(read(streams, "s1")).dump(), R"({"text":"","state":"closed"})");
  }
  // A read left waiting on a silent Bridge (its page went away) answers with nothing.
  {
    PushServer bridge;
    BridgeStreams streams(limits);
    bridge.push(kOpenHead);
    ASSERT_EQ(value(open(streams, post_to(bridge)))["outcome"], "open");
    // After 50 ms with nothing, this read answers empty and open; no read follows, so abandoned
    // ends the stream.
    EXPECT_EQ(value(read(streams, "s1")).dump(), R"({"text":"","state":"open"})");
    EXPECT_TRUE(bridge.client_left());
  }
}

// Waiting reads are kept replies, not threads: one per stream waits, others are answered at
// once, and streams past the cap are refused with a reason the page shows.
TEST(BridgeStream, ManyWaitingReadsHoldNeitherThreadsNorMemory) {
  constexpr std::size_t kStreams = 16;
  constexpr int kReads = 100'000;
  HoldingServer bridge(HoldingServer::Answers::Head);
  BridgeStreams streams(StreamLimits{.streams = kStreams});
  const std::size_t threads_before = thread_count();
  for (std::size_t i = 0; i < kStreams; ++i) {
    const auto id = "s" + std::to_string(i);
    ASSERT_EQ(value(open(streams, {bridge.base(), id, "GET", "/api/ai/agent-runs/r/stream", ""})),
              (ordered_json{{"outcome", "open"}, {"status", 200}}));
  }
  // A 17th stream goes past the cap of 16.
  const auto refused = value(open(streams, {bridge.base(), "one-more", "GET", "/api/ai/x", ""}));
  EXPECT_EQ(refused["outcome"], "refused");
  EXPECT_EQ(refused["reason"],
            "Too many answers are being read at once (16 is the most). Wait for one to end, then "
            "ask again.");

  struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    int closed = 0;
    int refused = 0;
    int other = 0;
  };
  auto tally = std::make_shared<Tally>();
  const auto counting = [tally] {
    // Any answer that is not JSON is counted as refused.
    return Reply([tally](Answer answer) {
      std::lock_guard lock(tally->mutex);
      const auto* json = std::get_if<ordered_json>(&answer);
      if (json == nullptr)
        ++tally->refused;
      else if ((*json)["state"] == "closed")
        ++tally->closed;
      else
        ++tally->other;
      tally->changed.notify_all();
    });
  };
  const std::size_t memory_before = resident_bytes();
  std::size_t threads_most = 0;
  for (int i = 0; i < kReads; ++i) {
    // Most on the open streams, some on streams not known.
    const auto id = (i % 10 == 9 ? "gone" : "s") + std::to_string(i % kStreams);
    streams.read(id, counting());
    // Sampled once every 1000 reads, since each count lists a directory.
    if (i % 1000 == 0) threads_most = std::max(threads_most, thread_count());
  }
  {
    std::lock_guard lock(tally->mutex);
    EXPECT_EQ(tally->closed, kReads / 10);
    // The first read on each stream is kept waiting and every later one is refused at once: 100000
    // − 10000 − 16 = 89984.
    EXPECT_EQ(tally->refused, kReads - kReads / 10 - static_cast<int>(kStreams));
    EXPECT_EQ(tally->other, 0);
  }
  // The transfers, the timer thread and a little room; the reads start none.
  EXPECT_LE(threads_most, threads_before + kStreams + 4);
  // Resident memory may grow by at most 16 MiB across the 100,000 reads.
  EXPECT_LT(resident_bytes(), memory_before + 16 * 1024 * 1024);

  // Closing answers each stream's kept read with "closed", bringing the count to 10000 + 16.
  for (std::size_t i = 0; i < kStreams; ++i) streams.close("s" + std::to_string(i));
  std::unique_lock lock(tally->mutex);
  EXPECT_TRUE(tally->changed.wait_for(
      lock, 10s, [&] { return tally->closed == kReads / 10 + static_cast<int>(kStreams); }));
  // Every transfer's connection has gone once its stream is closed.
  EXPECT_TRUE(bridge.connected(0));
}

TEST(BridgeStream, RefusesWhatItDoesNotOpen) {
  PushServer bridge;
  BridgeStreams streams;
  // Refused opens: a path outside /api/ai, dot-dot segments written plainly or percent-encoded in
  // either case, a space, CR LF, the DELETE method, an empty id, and a 65-character id.
  const StreamOpen refused[] = {
      {bridge.base(), "s1", "POST", "/api/corvane/generate", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/../corvane/generate", "{}"},
      // Steps up once the Bridge decodes the escapes.
      {bridge.base(), "s1", "POST", "/api/ai/%2e%2e/corvane/generate", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/%2E%2E/corvane/generate", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/.%2e/corvane/generate", "{}"},
      {bridge.base(), "s1", "GET", "/api/ai/agent-runs/%2e%2e%2f%2e%2e%2fcorvane/stream", ""},
      {bridge.base(), "s1", "POST", "/api/ai/chat stream", "{}"},
      {bridge.base(), "s1", "POST", "/api/ai/chat-stream\r\nX: y", "{}"},
      {bridge.base(), "s1", "DELETE", "/api/ai/chat-stream", "{}"},
      {bridge.base(), "", "POST", "/api/ai/chat-stream", "{}"},
      {bridge.base(), std::string(65, 'i'), "POST", "/api/ai/chat-stream", "{}"},
  };
  for (const auto& request : refused) {
    SCOPED_TRACE(request.method + " " + request.path + " " + request.id);
    EXPECT_TRUE(value(open(streams, request)).contains("error"));
  }
  // A run id with "/" or "?" reaches the Bridge encoded.
  bridge.push(kOpenHead);
  // Here %2F and %3F stand for one path segment and are passed on as written, unlike the encoded
  // dot-dot segments above.
  const StreamOpen encoded{bridge.base(), "s1", "GET", "/api/ai/agent-runs/r%2F1%3F/stream", ""};
  ASSERT_EQ(value(open(streams, encoded))["outcome"], "open");
  const std::string request = bridge.request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            "GET /api/ai/agent-runs/r%2F1%3F/stream HTTP/1.1");
  // A second open with an id that is still open is refused, naming the id.
  EXPECT_EQ(value(open(streams, encoded)).dump(),
            R"({"error":"a stream with this id is open: s1"})");
  // Closed here so the transfer ends before the server's destructor runs.
  streams.close("s1");
}

}  // namespace
}  // namespace corvane_desktop::commands
